#include "ui/aoi_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "settings/settings_store.h"
#include "ui/widget_factory.h"

namespace tervanta {

Form2::Form2(SettingsStore& store) : store_(store) {
    setWindowTitle(QStringLiteral("Form2"));
    WidgetFactory make(this);
    Label1 = make.Label("Label1", "North:");
    txtNorth = make.LineEdit("txtNorth", "0", Label1);
    Label2 = make.Label("Label2", "West:");
    txtWest = make.LineEdit("txtWest", "0", Label2);
    Label4 = make.Label("Label4", "East");
    txtEast = make.LineEdit("txtEast", "0", Label4);
    Label3 = make.Label("Label3", "South:");
    txtSouth = make.LineEdit("txtSouth", "0", Label3);
    cmdSetNull = make.Button("cmdSetNull", "Set Null and Set");
    cmdSetAOI = make.Button("cmdSetAOI", "Set AOI");

    // North above, West and East either side, South below, as on a map.
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 1, Qt::AlignRight);
    grid->addWidget(txtNorth, 0, 2, 1, 2);
    grid->addWidget(Label2, 1, 0, Qt::AlignRight);
    grid->addWidget(txtWest, 1, 1, 1, 2);
    grid->addWidget(txtEast, 1, 3, 1, 2);
    grid->addWidget(Label4, 1, 5);
    grid->addWidget(Label3, 2, 1, Qt::AlignRight);
    grid->addWidget(txtSouth, 2, 2, 1, 2);
    grid->addWidget(cmdSetNull, 3, 1, 1, 2);
    grid->addWidget(cmdSetAOI, 3, 3, 1, 2);
    grid->setRowStretch(4, 1);

    setTabOrder(txtNorth, txtEast);
    setTabOrder(txtEast, txtWest);
    setTabOrder(txtWest, txtSouth);
    setTabOrder(txtSouth, cmdSetAOI);
    setTabOrder(cmdSetAOI, cmdSetNull);

    connect(cmdSetAOI, &QPushButton::clicked, this, &Form2::cmdSetAOI_Click);
    connect(cmdSetNull, &QPushButton::clicked, this, &Form2::cmdSetNull_Click);
    for (QLineEdit* field : {txtNorth, txtEast, txtSouth, txtWest}) {
        connect(field, &QLineEdit::textChanged, this, &Form2::fieldsEdited);
    }
}

QString Form2::north() const { return txtNorth->text(); }
QString Form2::east() const { return txtEast->text(); }
QString Form2::south() const { return txtSouth->text(); }
QString Form2::west() const { return txtWest->text(); }

void Form2::ReadStoredSubset() {
    const QString subset = store_.ReadSetting(kSubsetSetting);
    if (subset.isEmpty()) return;
    // A shorter text than the four fields the tool writes fills the fields it has.
    const QStringList fields = subset.split(';');
    QLineEdit* const targets[] = {txtNorth, txtEast, txtSouth, txtWest};
    for (int i = 0; i < 4 && i < fields.size(); ++i) targets[i]->setText(fields[i]);
}

void Form2::StoreSubset() {
    store_.StoreSetting(kSubsetSetting, QStringList{north(), east(), south(), west()}.join(';'));
}

void Form2::cmdSetAOI_Click() {
    StoreSubset();
    hide();
    emit aoiSet();
}

void Form2::cmdSetNull_Click() {
    for (QLineEdit* field : {txtNorth, txtEast, txtSouth, txtWest}) field->setText(QStringLiteral("0"));
    StoreSubset();
}

void Form2::closeEvent(QCloseEvent* event) {
    event->accept();
    emit unloaded();
}

}  // namespace tervanta

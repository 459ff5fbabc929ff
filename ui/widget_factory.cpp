#include "ui/widget_factory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace tervanta {
namespace {

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

void Announce(QWidget* field, QLabel* label) {
    label->setBuddy(field);
    field->setAccessibleName(label->text());
}

}  // namespace

QLabel* WidgetFactory::Label(const char* name, const QString& caption) {
    return Named(new QLabel(caption, parent_), name);
}

QLineEdit* WidgetFactory::LineEdit(const char* name, const QString& text, QLabel* label) {
    auto* field = Named(new QLineEdit(text, parent_), name);
    Announce(field, label);
    return field;
}

QComboBox* WidgetFactory::ComboBox(const char* name, bool editable, QLabel* label) {
    auto* list = Named(new QComboBox(parent_), name);
    list->setEditable(editable);
    Announce(list, label);
    return list;
}

QPushButton* WidgetFactory::Button(const char* name, const QString& caption) {
    auto* button = Named(new QPushButton(caption, parent_), name);
    // The windows are no dialogs: Enter presses only the focused button.
    button->setAutoDefault(false);
    return button;
}

QToolButton* WidgetFactory::BrowseButton(const char* name, const QString& caption, const QString& accessibleName) {
    auto* button = Named(new QToolButton(parent_), name);
    button->setText(caption);
    button->setAccessibleName(accessibleName);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QCheckBox* WidgetFactory::CheckBox(const char* name, const QString& caption, bool checked) {
    auto* box = Named(new QCheckBox(caption, parent_), name);
    box->setChecked(checked);
    return box;
}

QRadioButton* WidgetFactory::Option(const char* name, const QString& caption) {
    return Named(new QRadioButton(caption, parent_), name);
}

}  // namespace tervanta

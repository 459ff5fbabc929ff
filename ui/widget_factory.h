#pragma once

// Creates the windows' controls with their names, captions and accessible names, so that every
// field is announced by its label's caption.

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace tervanta {

class WidgetFactory {
public:
    explicit WidgetFactory(QWidget* parent) : parent_(parent) {}

    QLabel* Label(const char* name, const QString& caption);
    // The label becomes the field's buddy and gives it its accessible name.
    QLineEdit* LineEdit(const char* name, const QString& text, QLabel* label);
    QComboBox* ComboBox(const char* name, bool editable, QLabel* label);
    QPushButton* Button(const char* name, const QString& caption);
    // A button as narrow as its caption, named for screen readers by what it browses for.
    QToolButton* BrowseButton(const char* name, const QString& caption, const QString& accessibleName);
    QCheckBox* CheckBox(const char* name, const QString& caption, bool checked);
    QRadioButton* Option(const char* name, const QString& caption);

private:
    QWidget* parent_;
};

}  // namespace tervanta

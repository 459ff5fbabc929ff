#pragma once

// Everything the windows ask of the desktop: file and folder dialogs, message boxes, the web
// browser and the tools installed. The windows receive one of these, so tests can answer in place
// of a person and of the computer.

#include <QString>

#include "ui/tool_search.h"

class QWidget;

namespace tervanta {

enum class MessageKind { Information, Error };

class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // The chosen file's path, or the empty text when cancelled.
    virtual QString ChooseFile(QWidget* parent, const QString& filter) = 0;
    // The chosen folder's path, or the empty text when cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& initialFolder) = 0;
    // A modal box captioned "Tervanta" with one OK button; detail goes beneath the text.
    virtual void ShowMessage(QWidget* parent, MessageKind kind, const QString& text, const QString& detail) = 0;
    // A modal box captioned "Tervanta" with Yes and No; true for Yes.
    virtual bool Ask(QWidget* parent, const QString& question) = 0;
    // Failures stay silent.
    virtual void OpenWebAddress(const QString& address) = 0;
    // The folders of swath2grid and gdal_merge.py in the usual places of this computer.
    virtual FoundTools FindInstalledTools() = 0;
};

// The real dialogs of the platform.
class QtDesktopServices final : public DesktopServices {
public:
    QString ChooseFile(QWidget* parent, const QString& filter) override;
    QString ChooseFolder(QWidget* parent, const QString& title, const QString& initialFolder) override;
    void ShowMessage(QWidget* parent, MessageKind kind, const QString& text, const QString& detail) override;
    bool Ask(QWidget* parent, const QString& question) override;
    void OpenWebAddress(const QString& address) override;
    FoundTools FindInstalledTools() override;
};

}  // namespace tervanta

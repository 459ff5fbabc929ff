#pragma once

// Answers the windows' dialogs in place of a person and records what they showed.

#include <QList>
#include <QStringList>
#include <functional>

#include "ui/desktop_services.h"

namespace tervanta::testing {

struct ShownMessage {
    MessageKind kind;
    QString text;
    QString detail;
};

class FakeDesktop final : public DesktopServices {
public:
    QString ChooseFile(QWidget*, const QString& filter) override {
        fileFilters << filter;
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }

    QString ChooseFolder(QWidget*, const QString& title, const QString& initialFolder) override {
        folderRequests << title + '|' + initialFolder;
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }

    void ShowMessage(QWidget*, MessageKind kind, const QString& text, const QString& detail) override {
        messages.append({kind, text, detail});
    }

    bool Ask(QWidget*, const QString& question) override {
        questions << question;
        if (whileAsking) whileAsking();
        return !askAnswers.isEmpty() && askAnswers.takeFirst();
    }

    void OpenWebAddress(const QString& address) override { openedAddresses << address; }

    FoundTools FindInstalledTools() override {
        ++toolSearches;
        return installedTools;
    }

    QStringList fileAnswers;  // next answers; an empty one, or none left, cancels
    QStringList folderAnswers;
    QStringList fileFilters;
    QStringList folderRequests;  // "title|initial folder"
    QList<ShownMessage> messages;
    QList<bool> askAnswers;  // next answers to questions; none left answers No
    QStringList questions;
    std::function<void()> whileAsking;  // what happens while a question waits for its answer
    QStringList openedAddresses;
    FoundTools installedTools;  // what the computer would hold; nothing, unless a test says
    int toolSearches = 0;
};

}  // namespace tervanta::testing

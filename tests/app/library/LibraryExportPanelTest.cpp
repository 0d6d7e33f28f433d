/*
 * Runs the folder chooser for an audio export without showing a dialog. The callback takes the
 * place of executing the dialog: it inspects how the dialog was set up, selects a folder and
 * returns the result code. That code then decides whether a folder comes back.
 */
#include <gtest/gtest.h>

#include <QtWidgets/QFileDialog>

#include "common/TempDir.h"
#include "library/model/LibraryExportPanel.h"

namespace ruzovired {
namespace {

TEST(LibraryExportPanel, ADirectoryDialogYieldsTheChosenFolderOnlyWhenAccepted) {
    testing::TempDir temp;
    const struct {
        const char* name;
        int result;
        bool yields;
    } cases[] = {
        {"accepted", QDialog::Accepted, true},
        {"cancelled", QDialog::Rejected, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString prompt;
        QString title;
        bool directoriesOnly = false;
        const auto chosen = LibraryExportPanel::chooseFolder("Q3: plan", [&](QFileDialog& dialog) {
            prompt = dialog.labelText(QFileDialog::Accept);
            title = dialog.windowTitle();
            directoriesOnly =
                dialog.fileMode() == QFileDialog::Directory && dialog.testOption(QFileDialog::ShowDirsOnly);
            // The folder is selected in both cases, so when cancelled only the returned code keeps
            // it from being yielded.
            dialog.setDirectory(QString::fromStdString(temp.path().string()));
            dialog.selectFile(QString::fromStdString(temp.path().string()));
            return c.result;
        });
        EXPECT_EQ(prompt, QStringLiteral("Export"));
        EXPECT_EQ(title, QStringLiteral("Choose a folder for the audio of \u201cQ3: plan\u201d."));
        EXPECT_TRUE(directoriesOnly);
        EXPECT_EQ(chosen.has_value(), c.yields);
        if (chosen) {
            // Both sides are made canonical because the temporary path may run through a symbolic
            // link, and the same folder could then be spelled in two ways.
            EXPECT_EQ(std::filesystem::canonical(*chosen), std::filesystem::canonical(temp.path()));
        }
    }
}

}  // namespace
}  // namespace ruzovired

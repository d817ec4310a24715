/*
 * Checks that AskLine titles its dialog with the caption and labels it with the prompt, opens wide
 * enough to show the whole caption, and returns the typed text on confirmation or nothing on
 * refusal.
 */
#include "level-editor/common/widgets/lineprompt.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>

#include <gtest/gtest.h>

using namespace vantor;

TEST(LinePrompt, WideEnoughForItsWholeCaptionAndGivesTheTextOrNothing)
{
    const QString caption = "Find Entity Closest To";
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    struct Case {
        bool confirm;
        std::optional<QString> expected;
    } cases[] = {{true, QString("100 200 300")}, {false, std::nullopt}};
    for (const Case& c : cases) {
        int width = 0;
        QString shownCaption, shownPrompt;
        // The callback plays the user. It shows the dialog and processes events so its size
        // settles before being read, records what is shown, types the text and returns the user's
        // choice.
        const auto answer = AskLine(nullptr, caption, "Ex: 100 200 300", [&](QInputDialog& d) {
            d.show();
            QApplication::processEvents();
            width = d.width();
            shownCaption = d.windowTitle();
            shownPrompt = d.labelText();
            d.setTextValue("100 200 300");
            return c.confirm;
        });
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(shownCaption, caption);
        EXPECT_EQ(shownPrompt, "Ex: 100 200 300");
        // The caption and the title bar's buttons beside it.
        EXPECT_GE(width, title.horizontalAdvance(caption) + 120);
    }
}

/*
 * Checks how parseAnswerScript turns a semicolon-separated text into a list of AnswerStep values,
 * and how it refuses a bad one. The first test reads one long script and walks the result by
 * index, so the order of steps in the string and the indexes below it have to change together. The
 * second feeds one bad script after another and looks for a fragment of the thrown message.
 */
#include "platform/core/Exception.h"
#include "platform/ui/AnswerScript.h"

#include <gtest/gtest.h>

using valto::ui::AnswerStep;
using valto::ui::parseAnswerScript;
using Kind = AnswerStep::Kind;

TEST(AnswerScript, ReadsEveryStepUpToTheOneThatEndsTheDialog)
{
    const std::vector<AnswerStep> steps =
        parseAnswerScript(QStringLiteral(" search= são paulo ;;field=Nome; op = Igual;row=2;mark=1, 3,;sort=4;all;none;"
                                         "invert;active;inactive;ok;unknown=ignored"));
    // The empty step between the two semicolons adds nothing, and reading stops at "ok", the
    // twelfth step, so the unknown word after it raises no error.
    ASSERT_EQ(steps.size(), 12u);
    EXPECT_EQ(steps[0].kind, Kind::Search);
    EXPECT_EQ(steps[0].text, QStringLiteral(" são paulo")); // typed as written, up to the step's end
    EXPECT_EQ(steps[1].text, QStringLiteral("Nome"));
    EXPECT_EQ(steps[2].kind, Kind::Operator);
    EXPECT_EQ(steps[2].text, QStringLiteral(" Igual"));
    EXPECT_EQ(steps[3].rows, std::vector<int>{2});
    EXPECT_EQ(steps[4].kind, Kind::Mark);
    // Neither the blank before 3 nor the empty piece after the last comma yields a row.
    EXPECT_EQ(steps[4].rows, (std::vector<int>{1, 3}));
    EXPECT_EQ(steps[5].rows, std::vector<int>{4});
    const Kind tail[] = {Kind::All, Kind::None, Kind::Invert, Kind::Active, Kind::Inactive, Kind::Ok};
    for (size_t i = 0; i < std::size(tail); ++i)
        EXPECT_EQ(steps[6 + i].kind, tail[i]);
    EXPECT_EQ(parseAnswerScript(QStringLiteral("search=a=b;cancel")).front().text, QStringLiteral("a=b"));
    EXPECT_TRUE(parseAnswerScript(QStringLiteral(" ; ")).empty());
}

// A mistake anywhere is refused before the dialog is touched, naming the step.
TEST(AnswerScript, RefusesWhatCannotBePlayed)
{
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"search=a;jump", "unknown step 'jump'"},
        {"row=2;row=x", "--answer row: 'x' is not a row or column number"},
        {"mark=1,0", "--answer mark: '0' is not a row"},
        {"sort=-1", "--answer sort: '-1'"},
        {"sort", "--answer sort: ''"},
        {"row=99999999999", "'99999999999'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            parseAnswerScript(QString::fromUtf8(c.script));
            ADD_FAILURE() << "accepted";
        } catch (const valto::EInvalidArgument& e) {
            // A fragment is enough, so the wording around it may change without breaking the case.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

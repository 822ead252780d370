// Reads arbitrary text as a runner's --answer script. Either it is refused with a message that
// names the option, or its steps come from the script: texts stand in it, numbers count from
// 1, only the last step ends the dialog, and empty steps change nothing.
#include "FuzzCheck.h"

#include "platform/core/Exception.h"
#include "platform/ui/AnswerScript.h"

using valto::fuzz::require;
using valto::ui::AnswerStep;
using Kind = AnswerStep::Kind;

namespace {

bool same(const std::vector<AnswerStep>& a, const std::vector<AnswerStep>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].text != b[i].text || a[i].rows != b[i].rows)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString script = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<AnswerStep> steps;
    try {
        steps = valto::ui::parseAnswerScript(script);
    } catch (const valto::EInvalidArgument& e) {
        require(e.message().startsWith(u"--answer"), "refused without naming the option", e.message());
        return 0;
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        const AnswerStep& s = steps[i];
        if (s.kind == Kind::Ok || s.kind == Kind::Cancel)
            require(i + 1 == steps.size(), "a step after the one that ends the dialog");
        require(s.text.isEmpty() || script.contains(s.text), "a text the script does not hold", s.text);
        require(!s.text.contains(u';'), "a text runs over the next step", s.text);
        for (const int n : s.rows)
            require(n >= 1, "a row or column before the first", QString::number(n));
        if (s.kind == Kind::Sort)
            require(s.rows.size() == 1, "a sort of other than one column");
    }
    require(same(steps, valto::ui::parseAnswerScript(QStringLiteral(";") + script + QStringLiteral(";;"))),
            "empty steps changed the script");
    return 0;
}

// Reads arbitrary text as a typed date. A date it accepts lies in the accepted range and reads
// back from its own shown form; a refusal carries no date.
#include "FuzzCheck.h"

#include "platform/core/DateParser.h"

using valto::DateParser;
using valto::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const DateParser::Result r = DateParser::parse(text);
    if (!r.ok()) {
        require(!r.date.isValid(), "a refusal carries a date", r.date.toString());
        return 0;
    }
    require(r.date >= DateParser::minimum() && r.date <= DateParser::maximum(), "accepted outside the range",
            r.date.toString());
    const DateParser::Result again = DateParser::parse(DateParser::format(r.date));
    require(again.ok() && again.date == r.date, "a shown date does not read back", DateParser::format(r.date));
    return 0;
}

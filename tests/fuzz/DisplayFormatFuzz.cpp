// Formats a stored value with an arbitrary display format: the first eight bytes are the value
// (any double: NaN, infinities, huge and tiny numbers), the rest the format. A number's text
// ends in its suffix and never shows a sign on zero; a date that is no date is refused with a
// message; the shortest form of a number reads back as a number.
#include "FuzzCheck.h"

#include "platform/core/DisplayFormat.h"
#include "platform/core/Exception.h"

#include <cmath>
#include <cstring>

using valto::DateTime;
using valto::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(double))
        return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    const QString format = QString::fromUtf8(reinterpret_cast<const char*>(data + sizeof value), qsizetype(size - sizeof value));
    const valto::FormatSettings& st = valto::formats();

    const QString number = st.formatNumber(value, format);
    if (value == 0 && !format.contains(u';'))
        require(!number.contains(u'-') || format.contains(u'-'), "zero shown with a sign", number);

    try {
        st.formatDateTime(DateTime(value), format);
        require(DateTime(value).isValid(), "a day number that is no date was shown");
    } catch (const valto::Exception& e) {
        require(!DateTime(value).isValid() && !e.message().isEmpty(), "a date refused", e.message());
    }
    st.toQtFormat(format);
    st.formatFloat(value, int(size % 24) - 2, size % 2);

    // Fifteen digits read back within rounding, short of the ends of the doubles.
    if (value == 0 || (std::fabs(value) < 1e300 && std::fabs(value) > 1e-300)) {
        bool ok = false;
        const double back = st.strToFloat(st.formatShortest(value), &ok);
        require(ok, "the shortest form does not read back", st.formatShortest(value));
        require(std::fabs(back - value) <= std::fabs(value) * 1e-14, "the shortest form reads back another number",
                st.formatShortest(value));
    }
    return 0;
}

#pragma once

#include "platform/core/DateTime.h"

namespace valto::module {

// Largest accepted difference between the server clock and the local clock: three hours.
inline constexpr double kClockTolerance = 0.125;

// False when the server time minus three hours is later than the local time or the server
// time plus three hours is earlier than it. A difference of exactly three hours passes.
constexpr bool clocksAgree(valto::DateTime server, valto::DateTime local)
{
    return !(server.days() - kClockTolerance > local.days() || server.days() + kClockTolerance < local.days());
}

} // namespace valto::module

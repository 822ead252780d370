#pragma once

namespace valto::db {

// Data type of a field or parameter. Date-times are days since 1899-12-30 (valto::DateTime).
enum class FieldType { Unknown, Float, Integer, Text, DateTime, Blob };

} // namespace valto::db

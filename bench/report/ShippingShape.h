#pragma once

#include "platform/report/Report.h"

#include <memory>

// A report of the shipping-mapping page shape: page header with title and captions, line and
// day groups on new pages, classification groups with a silver bar and a total, and per
// classification a list of short sequence texts in 17 right-aligned columns.
struct ShippingShape {
    explicit ShippingShape(int targetPages);
    ~ShippingShape();
    valto::report::Report report;
    struct Data;
    std::unique_ptr<Data> data;
};

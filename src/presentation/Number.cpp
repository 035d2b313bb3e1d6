#include "presentation/Number.h"

#include "platform/engine/Node.h"
#include "platform/text/RegionalFormat.h"

namespace vornel {

void Number::SetNumber(std::int64_t value) {
    value_ = value;
    if (node().text) node().text->text = text::FormatN0(value);
}

}  // namespace vornel

/*
 * Turns a product id into its model name; an unknown id gives one blank, so an empty() test will
 * not detect it.
 */
#include "zarvo/common/printer_table.h"

namespace zarvo {

std::string_view ModelName(std::int32_t productId) {
    switch (productId) {
    case kProductModel61:
        return "Model 61 - ZTS/PCL4";
    case kProductModel63Zts:
        return "Model 63 - ZTS";
    case kProductModel63Pcl:
        return "Model 63 - PCL4";
    default:
        return " ";
    }
}

} // namespace zarvo

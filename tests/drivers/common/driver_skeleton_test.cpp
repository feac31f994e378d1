#include "drivers/common/logger_driver.h"

#include <gtest/gtest.h>

#pragma once

#include "emulator/PaymentStore.h"
#include "emulator/Service.h"

#include <memory>

namespace emulator {

// The payment service ("/v1/Pay/...") over the given catalogue and orders.
Service PaymentService(std::shared_ptr<PaymentStore> payments);

}  // namespace emulator

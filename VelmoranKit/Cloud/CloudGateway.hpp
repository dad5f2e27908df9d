#pragma once
// The product's cloud service as the kit holds it: the engines keep a
// gateway and hand it their cloud work. Every operation blocks its calling
// thread until done, fails with CloudFailure (a call or completion whose body
// cannot be written fails with CloudEncodingError before anything is sent),
// and throws platform::Cancelled when its stop token fires.
#include <functional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Cloud/CloudFailure.hpp"
#include "VelmoranKit/Cloud/CloudRecords.hpp"
#include "VelmoranKit/Cloud/ModelPicking.hpp"

namespace velmoran {

class CloudGateway {
public:
    // Called with the whole text so far, once per text line, in order, on
    // the thread running complete() and never after it has returned.
    using Partial = std::function<void(const std::string& text)>;

    virtual ~CloudGateway() = default;

    // The operation table, in order.
    virtual CloudCredits credits(std::stop_token stop = {}) const = 0;
    virtual std::vector<CloudToolInfo> tools(std::stop_token stop = {}) const = 0;
    virtual CloudAnswer call(const std::string& tool, const CloudInput& input, std::stop_token stop = {}) const = 0;
    virtual std::pair<std::string, CloudDone> complete(const CloudWriting& writing, const Partial& partial,
                                                       std::stop_token stop = {}) const = 0;
    // Without a models list of its own, a gateway has none to offer.
    virtual CloudModels models(std::stop_token stop = {}) const;
};

}  // namespace velmoran

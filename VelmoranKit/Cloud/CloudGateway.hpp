#pragma once
// The product's cloud service as the kit holds it: the engines keep a
// gateway and hand it their cloud work. Its operations (credits, tools, a
// tool call, a streamed completion, the models list) arrive with cloud
// writing; until then the gateway only says that the cloud is configured.
namespace velmoran {

class CloudGateway {
public:
    virtual ~CloudGateway() = default;
};

}  // namespace velmoran

/*
 * Decides whether a captured exception counts as a connected service's failure by rethrowing it
 * and catching it by type. Account, network, HTTP, keychain, Google look-up, MCP, token-answer and
 * engine error types answer true; anything else answers false.
 */
#include "VelmoranKit/Apps/ServiceFailure.hpp"

#include "Platform/Network/Http.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Apps/TokenAnswer.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

bool isServiceFailure(const std::exception_ptr& error) {
    // A null pointer holds no exception, so it is no failure, and it is never handed to
    // rethrow_exception.
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const ConnectionError&) {
        return true;
    } catch (const SignInError&) {
        return true;
    } catch (const NetError&) {
        return true;
    } catch (const platform::Http::Error&) {
        return true;
    } catch (const VaultError&) {
        return true;
    } catch (const GoogleAPI::Missing&) {
        return true;
    } catch (const MCPProblem&) {
        return true;
    } catch (const TokenAnswer::Problem&) {
        return true;
    } catch (const EngineError&) {
        // A reader's refusal of what it was asked (an app the run skips).
        return true;
    } catch (...) {
        // Any type not caught above, standard exceptions included, counts as a fault of the
        // program.
        return false;
    }
}

}  // namespace velmoran

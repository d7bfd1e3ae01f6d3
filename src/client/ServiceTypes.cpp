#include "client/ServiceTypes.h"

#include "tasks/EngineContext.h"

namespace solvane {

bool ServerConnected(IEngineContext& ctx) { return api::HasConnectedConnection(ctx.Pool()); }

api::TCaller CallerOf(IEngineContext& ctx) {
  return {ctx.UserCode(), ctx.LocalIPAddress(), ctx.LocalMacAddress()};
}

}  // namespace solvane

#pragma once
// What the client services hand back: a status that names why an operation
// failed, a value with it, and the records the server's answers carry. The
// screens and the CLI name these, never the api layer below.
//
// Every service operation is synchronous and may be called from any thread:
// the screens call them from worker threads, the CLI directly.

#include <string>

#include "api/ApiCall.h"
#include "api/AuthApi.h"
#include "api/BrowseApi.h"
#include "api/LogApi.h"
#include "api/ShareFolderApi.h"
#include "api/TaskApi.h"
#include "api/UserApi.h"

namespace solvane {

class IEngineContext;

// The outcome of a server call: None, NoConnection, NoReply, Refused (the
// server's ErrNo and message), BadReply.
using TServiceFailure = api::TApiFailure;
using TServiceStatus = api::TApiStatus;
template <class T>
using TServiceResult = api::TApiResult<T>;

// Records of the stores, the run logs, the share area and the account.
using TStoreEntry = api::TStoreEntry;
using TStoreMailFolder = api::TStoreMailFolder;
using TStoreMailMessage = api::TStoreMailMessage;
using TSeekRequest = api::TSeekRequest;
using TTrashEntry = api::TTrashEntry;
using TRunLogRow = api::TRunLogRow;
using TRunLogObject = api::TRunLogObject;
using TRunLogError = api::TRunLogError;
using TRunReport = api::TRunReport;
using TRunCounters = api::TRunCounters;
using TShareFolderEntry = api::TShareFolderEntry;
using TShareFileEntry = api::TShareFileEntry;
using TShareFolderFields = api::TShareFolderFields;
using TAuthEntry = api::TAuthEntry;
using TAuthRequestEntry = api::TAuthRequestEntry;
using TUserEntry = api::TUserEntry;
using TUserSpace = api::TUserSpace;

// True when the pool can hand out a connected connection right now: the
// screens ask before a call to say "not connected" at once.
bool ServerConnected(IEngineContext& ctx);

// The signed-in user and this workstation, as changing requests carry them.
api::TCaller CallerOf(IEngineContext& ctx);

}  // namespace solvane

#pragma once
// The load of the fairness benchmark: one connection of the load user that
// keeps a batch of requests in flight. The typed calls of src/api wait for
// each reply before the next request, so the batch's frames are built here,
// field for field as src/api builds them, and sent with api::CallPipelined.

#include <cstdint>
#include <string>
#include <vector>

#include "wire/QorWithNetTCPClient.h"
#include "wire/QorWithPack.h"

namespace solvane::bench {

inline constexpr std::int32_t kBackupKind = 100;
inline constexpr std::int64_t kLoadDate = 946164070;  // packed
inline constexpr int kLoadFiles = 16;                 // of one segment each
inline const std::string kListFolder = "C:/load-many";
inline const std::string kBigFolder = "C:/load-big";

std::string BigFileName(int index);

// What every request of the load names: the user, and how many requests a
// batch keeps in flight.
struct TLoadShape {
  std::string user;
  int depth = 16;
  int listEntries = 0;  // the entries of kListFolder
};

struct TBatchOutcome {
  std::int64_t ok = 0, failed = 0;
  std::string failure;  // the last failure's description
};

// kind: "list" (TBrower.ShowFileObject of kListFolder), "download"
// (TUpDown.DownLoadFiles of the kLoadFiles files of kBigFolder) or "upload"
// (TUpDown.UpLoadFiles of kLoadFiles files of one segment into kBigFolder).
class TLoadConnection {
 public:
  TLoadConnection(TQorTCPClient& client, std::string kind, TLoadShape shape);
  // One batch of depth requests, all sent before the first reply is awaited.
  TBatchOutcome RunBatch();

 private:
  void Fill(TQorPack& pack) const;
  // Empty when the reply is the whole answer, else what is wrong with it.
  std::string Verify(TQorPack& reply, const std::string& replyExtra) const;

  TQorTCPClient& m_client;
  std::string m_kind;
  TLoadShape m_shape;
  std::string m_uploadData;  // the files of an upload, one after the other
  std::vector<TQorPack> m_packs;
  std::vector<std::string> m_replyExtras;
};

}  // namespace solvane::bench

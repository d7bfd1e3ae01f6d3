#include "FairnessLoad.h"

#include "BenchSupport.h"
#include "api/ApiCall.h"
#include "wire/QorWithProtocol.h"

namespace solvane::bench {

namespace {

std::int64_t Integer(TQorPack& p, int n, std::string_view name) {
  return p.FieldByName(n, name).AsInteger();
}

// The fields of the file, as UpDownApi.cpp writes them.
void AddFile(TQorPack& p, int n, int index) {
  p.AddString(n, "ObjectName", BigFileName(index));
  p.AddString(n, "ObjectFolder", kBigFolder);
  p.AddInteger(n, "ObjectData", -1);
  p.AddString(n, "ObjectCargo", "");
  p.AddString(n, "ObjectCargo2", "");
  p.AddInteger(n, "ObjectSize", kSegmentSize);
  p.AddInteger(n, "ObjectDate", kLoadDate);
}

void FillDownload(TQorPack& p, const std::string& user) {
  for (int n = 1; n <= kLoadFiles; ++n) {
    p.AddString(n, "UCode", user);
    p.AddInteger(n, "TaskKind", kBackupKind);
    AddFile(p, n, n - 1);
    p.AddInteger(n, "SegmentCount", 1);
    p.AddInteger(n, "SegmentOrder", 1);
  }
}

void FillUpload(TQorPack& p, const std::string& user) {
  for (int n = 1; n <= kLoadFiles; ++n) {
    p.AddString(n, "UCode", user);
    p.AddInteger(n, "TaskID", static_cast<std::int32_t>(kLoadDate));
    p.AddInteger(n, "SessionID", static_cast<std::int32_t>(kLoadDate + 1));
    p.AddInteger(n, "TaskKind", kBackupKind);
    AddFile(p, n, n - 1);
    p.AddInteger(n, "SegmentCount", 1);
    p.AddInteger(n, "SegmentOrder", 1);
    p.AddInteger(n, "Source_Offset", 0);
    p.AddInteger(n, "Source_Size", kSegmentSize);
  }
}

void FillList(TQorPack& p, const std::string& user) {
  p.AddString(1, "UCode", user);
  p.AddInteger(1, "TaskKind", kBackupKind);
  p.AddString(1, "RelatePath", kListFolder);
  p.AddString(1, "IsInlcudeSubFolder", "1");
}

}  // namespace

std::string BigFileName(int index) { return "big" + std::to_string(index) + ".bin"; }

TLoadConnection::TLoadConnection(TQorTCPClient& client, std::string kind, TLoadShape shape)
    : m_client(client), m_kind(std::move(kind)), m_shape(std::move(shape)) {
  if (m_kind == "upload")
    for (int i = 0; i < kLoadFiles; ++i) m_uploadData += XorShiftBytes(100000 + i, kSegmentSize);
  m_packs.resize(static_cast<std::size_t>(m_shape.depth));
}

void TLoadConnection::Fill(TQorPack& pack) const {
  pack.Reset();
  if (m_kind == "list") {
    pack.SetFunNo("TBrower.ShowFileObject");
    FillList(pack, m_shape.user);
  } else if (m_kind == "download") {
    pack.SetFunNo("TUpDown.DownLoadFiles");
    FillDownload(pack, m_shape.user);
  } else {
    pack.SetFunNo("TUpDown.UpLoadFiles");
    FillUpload(pack, m_shape.user);
  }
}

std::string TLoadConnection::Verify(TQorPack& reply, const std::string& replyExtra) const {
  if (m_kind == "list")
    return reply.RecordSetCount() == m_shape.listEntries
               ? ""
               : "listing of " + std::to_string(reply.RecordSetCount()) + " entries";
  if (reply.RecordSetCount() < kLoadFiles) return "fewer answers than files";
  for (int n = 1; n <= kLoadFiles; ++n)
    if (Integer(reply, n, "ErrNo") != kErrNoOk)
      return m_kind + " of a file: " + reply.FieldByName(n, "ErrMsg").AsString();
  if (m_kind == "download" &&
      replyExtra.size() != static_cast<std::size_t>(kLoadFiles * kSegmentSize))
    return "download of " + std::to_string(replyExtra.size()) + " bytes";
  return "";
}

TBatchOutcome TLoadConnection::RunBatch() {
  for (TQorPack& pack : m_packs) Fill(pack);
  const std::vector<std::string_view> extras(
      m_packs.size(), m_kind == "upload" ? std::string_view(m_uploadData) : std::string_view());
  const std::vector<api::TApiStatus> statuses =
      api::CallPipelined(m_client, m_packs, extras, &m_replyExtras);
  TBatchOutcome outcome;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    std::string wrong = statuses[i] ? Verify(m_packs[i], m_replyExtras[i]) : statuses[i].Describe();
    if (wrong.empty()) {
      ++outcome.ok;
    } else {
      ++outcome.failed;
      outcome.failure = std::move(wrong);
    }
  }
  return outcome;
}

}  // namespace solvane::bench

// Damaged stored contents through the real server: a download checks the
// content against its SHA-256 while sending it and fails with kErrDamaged
// instead of delivering a wrong file; the content is marked damaged, the
// next check of the unchanged file asks for it again, and the upload of its
// bytes heals it in place without a second version; admin verify reports
// the heal.

#include <gtest/gtest.h>

#include <fstream>

#include "ServerProcess.h"
#include "StoreCalls.h"
#include "StoredContent.h"
#include "storage/BlobStore.h"
#include "storage/Database.h"

namespace solvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kDamaged = 11;
constexpr const char* kDamagedMessage = "the stored copy of this file is damaged";

enum class Way { kDownLoad, kDownLoadFromSegment2, kDownLoadFiles };

const char* NameOf(Way w) {
  switch (w) {
    case Way::kDownLoad:
      return "DownLoad";
    case Way::kDownLoadFromSegment2:
      return "DownLoad from segment 2";
    case Way::kDownLoadFiles:
      return "DownLoadFiles";
  }
  return "?";
}

// What a download of a whole file brought back: each reply's ErrNo, ErrMsg
// and ContentSha256, and the bytes in order.
struct TDownload {
  std::vector<int> errNos;
  std::string errMsg;  // of the last reply
  std::vector<std::string> hashes;
  std::string bytes;
  std::size_t failedReplyBytes = 0;  // bytes a failed reply carried
  int LastErrNo() const { return errNos.empty() ? -1 : errNos.back(); }
};

std::int64_t SegmentsOf(const TFileSpec& f) { return (f.Size() + kSeg - 1) / kSeg; }

// Segment by segment as the engine asks for them, from `first`, stopping at
// the first failure.
TDownload DownloadBySegments(TTestClient& c, const TFileSpec& f, std::int64_t first) {
  TDownload d;
  for (std::int64_t order = first; order <= SegmentsOf(f); ++order) {
    TQorPack p = DownloadRequest(f, f.Size(), f.date, order);
    std::string data;
    if (!c.Call(p, {}, &data)) return d;
    d.errNos.push_back(p.ErrNo());
    d.errMsg = p.ErrMsg();
    d.hashes.push_back(p.FieldByName(1, "ContentSha256").AsString());
    if (p.ErrNo() != 1) {
      d.failedReplyBytes = data.size();
      return d;
    }
    d.bytes += data;
  }
  return d;
}

// Every segment in one TUpDown.DownLoadFiles, one record set each.
TDownload DownloadInOneRequest(TTestClient& c, const TFileSpec& f) {
  TQorPack many;
  many.SetFunNo("TUpDown.DownLoadFiles");
  for (std::int64_t order = 1; order <= SegmentsOf(f); ++order) {
    TQorPack one = DownloadRequest(f, f.Size(), f.date, order);
    for (const std::string& name : one.Fields().Names())
      many.AddString(static_cast<int>(order), name, one.FieldByName(1, name).AsString());
  }
  TDownload d;
  std::string data;
  if (!c.Call(many, {}, &data) || many.ErrNo() != 1) return d;
  std::size_t used = 0;
  for (int n = 1; n <= many.RecordSetCount(); ++n) {
    const auto length = static_cast<std::size_t>(many.FieldByName(n, "Source_Size").AsInteger());
    d.errNos.push_back(static_cast<int>(many.FieldByName(n, "ErrNo").AsInteger()));
    d.errMsg = many.FieldByName(n, "ErrMsg").AsString();
    d.hashes.push_back(many.FieldByName(n, "ContentSha256").AsString());
    if (d.errNos.back() != 1) {
      d.failedReplyBytes = length;
      break;
    }
    d.bytes += data.substr(used, length);
    used += length;
  }
  // Nothing follows the segments the records name.
  if (used != data.size()) d.errNos.push_back(-2);
  return d;
}

TDownload Download(TTestClient& c, const TFileSpec& f, Way way) {
  switch (way) {
    case Way::kDownLoad:
      return DownloadBySegments(c, f, 1);
    case Way::kDownLoadFromSegment2:
      return DownloadBySegments(c, f, 2);
    case Way::kDownLoadFiles:
      return DownloadInOneRequest(c, f);
  }
  return {};
}

class Heal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    server.AddUser("u1", "pw1", {"--space", "100"});
    ASSERT_TRUE(client.Connect(server.Port()));
    ASSERT_TRUE(client.Login("u1", "pw1"));
  }
  void Overwrite(const std::string& content, const std::string& bytes) {
    DamageStored(server.DataDir(), content, bytes);
  }
  bool MarkedDamaged(const std::string& content) {
    server::Database db(server.DataDir() / "solvane.db");
    server::Statement st(db, "SELECT damaged_at IS NOT NULL FROM blobs WHERE sha256 = ?");
    st.Bind(1, server::Sha256Hex(content));
    return st.Step() && st.Int(0) != 0;
  }

  TServerProcess server;
  TTestClient client;
};

TEST_F(Heal, GoodContentRepliesCarryItsHashAndKeepTheirFields) {
  const TFileSpec files[] = {{"u1", 100, "C:/docs", "one.txt", Bytes(1000, 1)},
                             {"u1", 100, "C:/docs", "three.bin", Bytes(2 * kSeg + 77, 2)}};
  for (const TFileSpec& f : files) {
    Backup(client, f);
    const std::string sha = server::Sha256Hex(f.content);
    for (Way way : {Way::kDownLoad, Way::kDownLoadFromSegment2, Way::kDownLoadFiles}) {
      if (way == Way::kDownLoadFromSegment2 && SegmentsOf(f) < 2) continue;
      const TDownload d = Download(client, f, way);
      SCOPED_TRACE(f.name + " by " + NameOf(way));
      ASSERT_EQ(d.errNos, std::vector<int>(d.errNos.size(), 1));
      EXPECT_EQ(d.errNos.size(),
                static_cast<std::size_t>(SegmentsOf(f) - (way == Way::kDownLoadFromSegment2)));
      EXPECT_TRUE(d.bytes == f.content.substr(way == Way::kDownLoadFromSegment2 ? kSeg : 0));
      EXPECT_EQ(d.hashes, std::vector<std::string>(d.hashes.size(), sha));
    }
  }
  // The field added to each record of many downloads comes after those there were.
  TQorPack many;
  many.SetFunNo("TUpDown.DownLoadFiles");
  TQorPack one = DownloadRequest(files[0], files[0].Size(), files[0].date, 1);
  for (const std::string& name : one.Fields().Names())
    many.AddString(1, name, one.FieldByName(1, name).AsString());
  std::string data;
  ASSERT_TRUE(client.Call(many, {}, &data));
  const auto names = many.Fields().Names();
  const std::vector<std::string> expected{"ErrNo", "ErrMsg", "Source_Size", "ContentSha256"};
  ASSERT_GE(names.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()), expected);
}

// One table: how the stored copy is damaged x how it is downloaded. Each
// combination is its own file and content, all healed and then verified at
// once.
TEST_F(Heal, DamagedContentFailsItsDownloadIsAskedForAgainAndHealsInPlace) {
  struct Damage {
    const char* name;
    std::int64_t size;
    std::int64_t flipAt;  // -1: the blob is cut to half its size
  };
  const Damage damages[] = {
      {"one segment", 5000, 3},
      {"first of several segments", 3 * kSeg + 100, 10},
      {"last of several segments", 3 * kSeg + 100, 3 * kSeg + 90},
      {"truncated", 3 * kSeg + 100, -1},
  };
  struct Case {
    TFileSpec file;
    Way way;
    std::string label;
  };
  std::vector<Case> cases;
  std::uint32_t seed = 10;
  for (const Damage& dmg : damages) {
    for (Way way : {Way::kDownLoad, Way::kDownLoadFromSegment2, Way::kDownLoadFiles}) {
      if (way == Way::kDownLoadFromSegment2 && dmg.size <= kSeg) continue;
      TFileSpec f{"u1", 100, "C:/heal", "f" + std::to_string(seed) + ".bin",
                  Bytes(static_cast<std::size_t>(dmg.size), seed)};
      ++seed;
      Backup(client, f);
      std::string bytes = f.content;
      if (dmg.flipAt < 0)
        bytes.resize(bytes.size() / 2);
      else
        bytes[static_cast<std::size_t>(dmg.flipAt)] ^= 0x5A;
      Overwrite(f.content, bytes);
      cases.push_back({f, way, std::string(dmg.name) + " by " + NameOf(way)});
    }
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TDownload d = Download(client, c.file, c.way);
    EXPECT_EQ(d.LastErrNo(), kDamaged);
    EXPECT_EQ(d.errMsg, kDamagedMessage);
    EXPECT_EQ(d.failedReplyBytes, 0u) << "a failed reply carries no bytes";
    EXPECT_LT(d.bytes.size(), static_cast<std::size_t>(c.file.Size())) << "never the whole file";
    EXPECT_TRUE(MarkedDamaged(c.file.content));
    // Known damaged now: the next download fails at its first request.
    const TDownload again = Download(client, c.file, c.way);
    EXPECT_EQ(again.errNos, std::vector<int>{kDamaged});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TCheckAnswer asked = Check(client, c.file);
    EXPECT_EQ(asked.errNo, 1);
    EXPECT_EQ(asked.action, 1) << "the unchanged file is asked for again";
    EXPECT_EQ(asked.position, 0);
    Backup(client, c.file);
    EXPECT_FALSE(MarkedDamaged(c.file.content));
    EXPECT_EQ(Check(client, c.file).action, 0);
    const TDownload healed = Download(client, c.file, Way::kDownLoad);
    EXPECT_EQ(healed.errNos, std::vector<int>(static_cast<std::size_t>(SegmentsOf(c.file)), 1));
    EXPECT_TRUE(healed.bytes == c.file.content);
    EXPECT_EQ(healed.hashes.back(), server::Sha256Hex(c.file.content));
  }
  // One version each: the heal added none.
  const TListing listing = Show(client, "u1", 100, "C:/heal");
  ASSERT_EQ(listing.rows.size(), cases.size());
  for (const auto& row : listing.rows)
    EXPECT_EQ(row.at("ObjectVersion"), "1") << row.at("ObjectName");

  const auto verify = server.Admin({"verify"});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  for (const Case& c : cases)
    EXPECT_NE(verify.out.find("healed: " + server::Sha256Hex(c.file.content) + " ("),
              std::string::npos)
        << c.label << "\n"
        << verify.out;
  const auto next = server.Admin({"verify"});
  EXPECT_EQ(next.out.find("healed: "), std::string::npos) << "each heal is reported once\n"
                                                          << next.out;
}

// Damage the store check finds is marked too: the next backup heals it, and
// a content put back by hand is reported healed by the check that finds it.
TEST_F(Heal, VerifyMarksWhatItFindsAndReportsWhatItFindsSoundAgain) {
  const TFileSpec bySend{"u1", 100, "C:/v", "sent.bin", Bytes(kSeg + 10, 40)};
  const TFileSpec byHand{"u1", 100, "C:/v", "hand.bin", Bytes(700, 41)};
  Backup(client, bySend);
  Backup(client, byHand);
  Overwrite(bySend.content, bySend.content.substr(0, 100));
  std::string flipped = byHand.content;
  flipped[0] ^= 1;
  Overwrite(byHand.content, flipped);

  const auto found = server.Admin({"verify"});
  EXPECT_EQ(found.exitCode, 1) << found.out;
  EXPECT_TRUE(MarkedDamaged(bySend.content));
  EXPECT_TRUE(MarkedDamaged(byHand.content));
  EXPECT_EQ(Check(client, bySend).action, 1);
  EXPECT_EQ(Check(client, byHand).action, 1);

  Backup(client, bySend);
  Overwrite(byHand.content, byHand.content);
  const auto healed = server.Admin({"verify"});
  EXPECT_EQ(healed.exitCode, 0) << healed.out;
  for (const TFileSpec* f : {&bySend, &byHand})
    EXPECT_NE(healed.out.find("healed: " + server::Sha256Hex(f->content)), std::string::npos)
        << f->name << "\n"
        << healed.out;
  EXPECT_NE(healed.out.find("by the upload of C:/v/sent.bin by user u1"), std::string::npos)
      << healed.out;
  EXPECT_FALSE(MarkedDamaged(byHand.content));
  EXPECT_EQ(Restore(client, byHand), byHand.content);
  EXPECT_EQ(Restore(client, bySend), bySend.content);
}

}  // namespace
}  // namespace solvane::testing

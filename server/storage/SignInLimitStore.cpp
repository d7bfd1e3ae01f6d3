#include "storage/SignInLimitStore.h"

#include <algorithm>

namespace solvane::server {

namespace {

std::optional<std::int64_t> FullAt(Database& db, const TSignInLimit& l) {
  Statement st(db,
               "SELECT full_at_ms FROM signin_limits WHERE scope = ? AND account = ? AND "
               "source = ?");
  st.Bind(1, l.scope).Bind(2, l.account).Bind(3, l.source);
  if (!st.Step()) return std::nullopt;
  return st.Int(0);
}

void SetFullAt(Database& db, const TSignInLimit& l, std::int64_t fullAtMs) {
  Statement(db,
            "INSERT INTO signin_limits(scope, account, source, full_at_ms) VALUES(?,?,?,?) "
            "ON CONFLICT(scope, account, source) DO UPDATE SET full_at_ms = excluded.full_at_ms")
      .Bind(1, l.scope)
      .Bind(2, l.account)
      .Bind(3, l.source)
      .Bind(4, fullAtMs)
      .Run();
}

}  // namespace

TStoreResult<std::int64_t> TSignInLimitStore::Take(const std::vector<TSignInLimit>& limits,
                                                   std::int64_t nowMs) {
  return Guarded([&]() -> std::int64_t {
    Transaction tx(m_db);
    Statement(m_db, "DELETE FROM signin_limits WHERE full_at_ms <= ?").Bind(1, nowMs).Run();
    std::int64_t wait = 0;
    std::vector<std::int64_t> next;
    for (const auto& l : limits) {
      const std::int64_t after = FullAtAfterAttempt(FullAt(m_db, l).value_or(nowMs), nowMs, l);
      wait = std::max(wait, WaitBefore(after, nowMs, l));
      next.push_back(after);
    }
    if (wait > 0) return wait;
    for (std::size_t i = 0; i < limits.size(); ++i) SetFullAt(m_db, limits[i], next[i]);
    tx.Commit();
    return 0;
  });
}

TStoreResult<void> TSignInLimitStore::GiveBack(const std::vector<TSignInLimit>& limits,
                                               std::int64_t nowMs) {
  return Guarded([&] {
    Transaction tx(m_db);
    for (const auto& l : limits) {
      auto fullAt = FullAt(m_db, l);
      if (fullAt) SetFullAt(m_db, l, FullAtAfterGiveBack(*fullAt, nowMs, l));
    }
    tx.Commit();
  });
}

TStoreResult<void> TSignInLimitStore::NoteFailure(const std::vector<TSignInLimit>& limits,
                                                  const std::string& when) {
  return Guarded([&] {
    Transaction tx(m_db);
    for (const auto& l : limits)
      Statement(m_db,
                "UPDATE signin_limits SET failures = failures + 1, last_failure = ? "
                "WHERE scope = ? AND account = ? AND source = ?")
          .Bind(1, when)
          .Bind(2, l.scope)
          .Bind(3, l.account)
          .Bind(4, l.source)
          .Run();
    tx.Commit();
  });
}

TStoreResult<std::vector<TSignInLimitRow>> TSignInLimitStore::List(std::int64_t nowMs) {
  return Guarded([&] {
    auto lock = m_db.Lock();
    Statement st(m_db,
                 "SELECT scope, account, source, full_at_ms, failures, last_failure "
                 "FROM signin_limits WHERE full_at_ms > ? ORDER BY account, scope, source");
    st.Bind(1, nowMs);
    std::vector<TSignInLimitRow> rows;
    while (st.Step())
      rows.push_back({st.Text(0), st.Text(1), st.Text(2), st.Int(3), st.Int(4), st.Text(5)});
    return rows;
  });
}

TStoreResult<int> TSignInLimitStore::Clear(const std::optional<std::string>& account) {
  return Guarded([&] {
    auto lock = m_db.Lock();
    if (account)
      Statement(m_db, "DELETE FROM signin_limits WHERE account = ?").Bind(1, *account).Run();
    else
      Statement(m_db, "DELETE FROM signin_limits").Run();
    return m_db.Changes();
  });
}

}  // namespace solvane::server

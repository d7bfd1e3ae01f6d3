#include "client/AccountService.h"

#include "client/Unit_PublicInfo.h"

namespace solvane {

namespace {

// The permission texts travel with line breaks as the character 2.
void LinesFromWire(std::vector<TAuthRequestEntry>& requests) {
  for (TAuthRequestEntry& r : requests) {
    r.Context = api::LineBreaksFromWire(r.Context);
    r.Comment = api::LineBreaksFromWire(r.Comment);
  }
}

}  // namespace

TServiceResult<TUserSpace> TAccountService::Space() {
  return api::UserSelectOne(m_info.Pool(), m_info.UserCode());
}

TServiceStatus TAccountService::ChangePassword(const std::string& oldPassword,
                                               const std::string& newPassword) {
  return api::UserChangePwd(m_info.Pool(), CallerOf(m_info), oldPassword, newPassword);
}

TSettings TAccountService::Options() const { return m_info.Settings(); }

bool TAccountService::SaveOptions(const TSettings& options) {
  m_info.SetSettings(options);
  return m_info.SaveOptions();
}

bool TAccountService::SetUseTls(bool on) {
  TSettings s = m_info.Settings();
  s.UseTls = on;
  m_info.SetSettings(s);
  return m_info.SaveOptions();
}

TServiceResult<std::vector<TUserEntry>> TAccountService::Users() {
  return api::UserSelect(m_info.Pool());
}

TServiceResult<std::vector<TAuthEntry>> TAccountService::Viewable() {
  return api::AuthSelect(m_info.Pool(), m_info.Profile().KRN_SecurityMode, m_info.UserCode(),
                         api::TAuthDirection::Viewable);
}

TServiceResult<std::vector<TAuthEntry>> TAccountService::Viewers() {
  return api::AuthSelect(m_info.Pool(), m_info.Profile().KRN_SecurityMode, m_info.UserCode(),
                         api::TAuthDirection::Viewers);
}

TServiceResult<std::vector<TAuthRequestEntry>> TAccountService::PendingRequests() {
  auto requests = api::AuthSelectMessage(m_info.Pool(), m_info.UserCode());
  LinesFromWire(requests.value);
  return requests;
}

TServiceStatus TAccountService::AskToView(const std::string& receiver, const std::string& comment,
                                          const std::string& context) {
  return api::AuthSendMessage(m_info.Pool(), CallerOf(m_info), receiver,
                              api::LineBreaksToWire(comment), api::LineBreaksToWire(context));
}

TServiceStatus TAccountService::AnswerRequest(const std::string& sender,
                                              const std::string& sendDate, bool allowed) {
  return api::AuthReceiveMessage(m_info.Pool(), CallerOf(m_info), sender, sendDate, allowed);
}

TServiceStatus TAccountService::Revoke(const std::string& viewer) {
  return api::AuthRepeal(m_info.Pool(), CallerOf(m_info), viewer);
}

}  // namespace solvane

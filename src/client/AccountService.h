#pragma once
// The signed-in user's account and this client's options: the space on the
// server, the password change, the options of the options screen (saved
// settings, the pacing profile, encrypted connections), the list of users,
// and the permissions between users (asking to view a store, answering,
// revoking). Texts come and go with CR LF line breaks.

#include <string>
#include <vector>

#include "client/ServiceTypes.h"
#include "session/Unit_PublicInfo_Settings.h"

namespace solvane {

class TPublicInfo;

class TAccountService {
 public:
  explicit TAccountService(TPublicInfo& info) : m_info(info) {}

  // Allotted and used space in MB ("TUser.SelectOne").
  TServiceResult<TUserSpace> Space();
  TServiceStatus ChangePassword(const std::string& oldPassword, const std::string& newPassword);

  // The options (a copy of the settings) and their saving: the option
  // group (autorun, saved sign-in, cache folder, warning space, pacing,
  // encrypted connections) is written; false when the store refused it.
  TSettings Options() const;
  bool SaveOptions(const TSettings& options);
  // Encrypted connections on or off, saved; the next sign-in connects so
  // (the connections of this session keep theirs).
  bool SetUseTls(bool on);

  // Every user of the server (the permission request's choice).
  TServiceResult<std::vector<TUserEntry>> Users();
  // The users whose stores I may view, the users who may view mine, and the
  // requests waiting for my answer.
  TServiceResult<std::vector<TAuthEntry>> Viewable();
  TServiceResult<std::vector<TAuthEntry>> Viewers();
  TServiceResult<std::vector<TAuthRequestEntry>> PendingRequests();
  // Asks receiver for the view of his stores.
  TServiceStatus AskToView(const std::string& receiver, const std::string& comment,
                           const std::string& context);
  // Answers a request (sendDate as the request list gave it).
  TServiceStatus AnswerRequest(const std::string& sender, const std::string& sendDate,
                               bool allowed);
  // Takes back the view viewer holds on my stores.
  TServiceStatus Revoke(const std::string& viewer);

 private:
  TPublicInfo& m_info;
};

}  // namespace solvane

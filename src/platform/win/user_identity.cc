/*
 * Reads user and owner SIDs from process tokens and compares them with this process's own.
 * tokenSid and copySid turn token data into self-contained byte vectors; this process's two are
 * cached on first use, while another process's token is read on each call. A SID that cannot be
 * read becomes an empty vector, which same never matches.
 */
#include "platform/win/user_identity.h"

#include "platform/win/wide_text.h"

namespace platform::win {
namespace {

SidBytes copySid(PSID sid) {
  if (sid == nullptr || !IsValidSid(sid)) return {};
  const DWORD length = GetLengthSid(sid);
  SidBytes bytes(length);
  if (!CopySid(length, bytes.data(), sid)) return {};
  return bytes;
}

// TokenUser or TokenOwner of `token`.
SidBytes tokenSid(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
  DWORD size = 0;
  // This call only reports the size needed: the SID lies behind the structure in the same buffer,
  // so sizeof would be too small.
  GetTokenInformation(token, kind, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token, kind, buffer.data(), size, &size)) return {};
  // The Sid pointer leads into buffer, so the bytes must be copied out before buffer is destroyed.
  if (kind == TokenUser) return copySid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
  return copySid(reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner);
}

SidBytes ownTokenSid(TOKEN_INFORMATION_CLASS kind) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  const UniqueHandle token(raw);
  return tokenSid(token.get(), kind);
}

bool same(const SidBytes& bytes, PSID sid) {
  return !bytes.empty() && sid != nullptr && IsValidSid(sid) && EqualSid(const_cast<BYTE*>(bytes.data()), sid);
}

}  // namespace

const SidBytes& thisUser() {
  // Initialised once, even with concurrent first callers.
  static const SidBytes sid = ownTokenSid(TokenUser);
  return sid;
}

const SidBytes& thisUsersDefaultOwner() {
  static const SidBytes sid = ownTokenSid(TokenOwner);
  return sid;
}

bool isThisUsersSid(PSID sid) { return same(thisUser(), sid) || same(thisUsersDefaultOwner(), sid); }

bool processRunsAsThisUser(DWORD processId) {
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return false;
  HANDLE raw = nullptr;
  if (!OpenProcessToken(process.get(), TOKEN_QUERY, &raw)) return false;
  const UniqueHandle token(raw);
  SidBytes user = tokenSid(token.get(), TokenUser);
  return !user.empty() && same(thisUser(), user.data());
}

}  // namespace platform::win

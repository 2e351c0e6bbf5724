// The firewall's COM interfaces: the manager, its local policy's current profile and the
// list of authorised applications.
#include <windows.h>
// The firewall's class and interface ids have no import library: this file defines them.
#include <initguid.h>
#include <netfw.h>
#include <objbase.h>

#include <utility>

#include "platform/firewall.h"
#include "platform/win/com_ptr.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

// Any success code becomes 0, S_FALSE included; a failure keeps its HRESULT bits, and the call
// named beside it tells which step failed.
FirewallStatus statusOf(HRESULT result, FirewallCall call) {
  return {SUCCEEDED(result) ? 0u : static_cast<std::uint32_t>(result), call};
}

// A call that succeeds without giving the object it promised (some implementations do) has
// failed as far as this caller is concerned.
template <typename Interface>
HRESULT succeededWith(HRESULT result, const win::ComPtr<Interface>& object) {
  // A failure code passes through unchanged; only a success with a null object turns into
  // E_POINTER, so callers may use the object after one FAILED test.
  return SUCCEEDED(result) && !object.get() ? E_POINTER : result;
}

// Holds its own reference to the profile, so it does not need the manager and policy it came from.
// COM must still be running when it is destroyed, so it has to go before the session that made it.
class WinFirewallProfile final : public FirewallProfile {
 public:
  explicit WinFirewallProfile(win::ComPtr<INetFwProfile> profile) : profile_(std::move(profile)) {}

  FirewallStatus applicationState(const std::string& imagePath, FirewallApplicationState& state) override {
    // Cleared first, so that an early return leaves nothing from an earlier query in the caller's
    // state.
    state = {};
    win::ComPtr<INetFwAuthorizedApplications> applications;
    HRESULT result = succeededWith(profile_->get_AuthorizedApplications(applications.out()), applications);
    if (FAILED(result)) return statusOf(result, FirewallCall::GetAuthorizedApplications);
    const std::wstring path = win::wide(imagePath);
    win::Bstr image(path.c_str());
    if (!image.get()) return statusOf(E_OUTOFMEMORY, FirewallCall::AllocateString);
    win::ComPtr<INetFwAuthorizedApplication> application;
    // Every failure of the lookup is read as absence: the status is success and found stays false.
    if (FAILED(succeededWith(applications->Item(image.get(), application.out()), application))) return {};  // not in the list
    // Set before the next call, so if get_Enabled fails the caller sees an entry that was found,
    // together with the error.
    state.found = true;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    result = application->get_Enabled(&enabled);
    if (FAILED(result)) return statusOf(result, FirewallCall::GetEnabled);
    // VARIANT_TRUE is -1, not 1, so the test is made against VARIANT_FALSE.
    state.enabled = enabled != VARIANT_FALSE;
    return {};
  }

  // Fetches the list, creates an empty entry, fills it in and hands it over with Add. Until Add
  // the entry exists only in this process, so a return before that leaves the firewall's list as
  // it was.
  FirewallStatus authorizeApplication(const std::string& imagePath, const std::string& name) override {
    win::ComPtr<INetFwAuthorizedApplications> applications;
    HRESULT result = succeededWith(profile_->get_AuthorizedApplications(applications.out()), applications);
    if (FAILED(result)) return statusOf(result, FirewallCall::GetAuthorizedApplications);
    win::ComPtr<INetFwAuthorizedApplication> application;
    result = CoCreateInstance(CLSID_NetFwAuthorizedApplication, nullptr, CLSCTX_INPROC_SERVER,
                              IID_INetFwAuthorizedApplication, application.outVoid());
    result = succeededWith(result, application);
    if (FAILED(result)) return statusOf(result, FirewallCall::CreateApplication);
    const std::wstring path = win::wide(imagePath);
    const std::wstring wideName = win::wide(name);
    win::Bstr image(path.c_str());
    win::Bstr label(wideName.c_str());
    // SysAllocString gives null when memory runs out; one test covers both strings, and whichever
    // was made is freed on return.
    if (!image.get() || !label.get()) return statusOf(E_OUTOFMEMORY, FirewallCall::AllocateString);
    result = application->put_ProcessImageFileName(image.get());
    if (FAILED(result)) return statusOf(result, FirewallCall::PutProcessImageFileName);
    result = application->put_Name(label.get());
    if (FAILED(result)) return statusOf(result, FirewallCall::PutName);
    application->put_Scope(NET_FW_SCOPE_ALL);
    application->put_IpVersion(NET_FW_IP_VERSION_ANY);
    application->put_Enabled(VARIANT_TRUE);
    return statusOf(applications->Add(application.get()), FirewallCall::Add);
  }

 private:
  win::ComPtr<INetFwProfile> profile_;
};

// Keeps COM joined on the calling thread for as long as it lives. It must be destroyed on the
// thread that created it, because CoUninitialize undoes the join of the thread it is called on.
class WinFirewallSession final : public FirewallSession {
 public:
  WinFirewallSession() : began_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~WinFirewallSession() override {
    // S_FALSE, for a thread already joined in this mode, is a success that must also be paired
    // with a CoUninitialize. RPC_E_CHANGED_MODE is a failure that added no join, so undoing it
    // would end somebody else's.
    if (SUCCEEDED(began_)) CoUninitialize();
  }

  FirewallStatus began() const override {
    // RPC_E_CHANGED_MODE: the thread already joined in another mode, which serves as well.
    return began_ == RPC_E_CHANGED_MODE ? FirewallStatus{} : statusOf(began_, FirewallCall::BeginSession);
  }

  // Goes from manager to local policy to current profile, each asked of the one before. The first
  // two are released on return, while the profile's reference moves into the object handed out; on
  // failure the caller's pointer is left null.
  FirewallStatus currentProfile(std::unique_ptr<FirewallProfile>& profile) override {
    profile.reset();
    win::ComPtr<INetFwMgr> manager;
    // The manager is passed by reference and read only inside succeededWith, after
    // CoCreateInstance has filled it in.
    HRESULT result = succeededWith(
        CoCreateInstance(CLSID_NetFwMgr, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwMgr, manager.outVoid()), manager);
    if (FAILED(result)) return statusOf(result, FirewallCall::CreateManager);
    win::ComPtr<INetFwPolicy> policy;
    result = succeededWith(manager->get_LocalPolicy(policy.out()), policy);
    if (FAILED(result)) return statusOf(result, FirewallCall::GetLocalPolicy);
    win::ComPtr<INetFwProfile> current;
    result = succeededWith(policy->get_CurrentProfile(current.out()), current);
    if (FAILED(result)) return statusOf(result, FirewallCall::GetCurrentProfile);
    profile = std::make_unique<WinFirewallProfile>(std::move(current));
    return {};
  }

 private:
  HRESULT began_;
};

}  // namespace

// A session object is returned even when COM could not be started; began() tells, so callers ask
// it before currentProfile.
std::unique_ptr<FirewallSession> openFirewallSession() { return std::make_unique<WinFirewallSession>(); }

}  // namespace platform

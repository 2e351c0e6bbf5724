// IWebLog: the telemetry component's interface as other programs see it. The shared library
// wayloft_weblog exports CreateExportObj and DestroyExportObj with C linkage; an object made
// by one is released by the other, never with delete. The operations below are the virtual
// table in its fixed slot order: append, never reorder.
//
// Texts are NUL-terminated UTF-8 bytes; a null pointer counts as an empty text. Out-texts
// point into the object and stay valid until the next call of the same operation.
// Threads: an object may be called from several threads at once; it makes one request at a
// time.
#pragma once

class IWebLog {
 public:
  // 0; the outputs receive the current identity (user GUID, user id; either may be empty).
  virtual int InitUser(const char** userGuid, const char** userId) = 0;
  // 0, or -1 (an id 0, or three failed GETs).
  virtual int QueryTools(const char** answer, int softwareId, int languageId) = 0;
  virtual int QueryDownloader(const char** answer, int softwareId, int languageId, int siteId) = 0;
  // 0 when the log server answered with a non-empty text, else -1.
  virtual int ReportLog(int softwareId, const char* email, const char* content, const char* uploadId) = 0;
  // 0 when the feedback service confirms the ticket, else -1.
  virtual int Feedback(int productId, const char* version, const char* email, const char* subject,
                       const char* content, const char* logId) = 0;
  // 0 delivered; -1 transport failure, status other than 200 or empty answer; -2 a required
  // argument empty (the label may be); -3 the answer is not a GIF image.
  virtual int ReportGaEvent(const char* trackingId, const char* appName, const char* appVersion,
                            const char* category, const char* action, const char* label,
                            const char* dimensions) = 0;
  // 0 when the request was performed, else the transfer's libcurl code.
  virtual int SoftDataReport(const char* jsonText) = 0;
  // 0 when answered with 204; -1 otherwise; -2 for an empty parameter string.
  virtual int ReportGa4Event(const char* parameters) = 0;

 protected:
  // Released through DestroyExportObj only.
  ~IWebLog() = default;
};

extern "C" {
// A new component, or null when it cannot be made.
IWebLog* CreateExportObj();
// Releases an object of CreateExportObj; null is ignored, the second argument unused.
void DestroyExportObj(IWebLog* object, void* unused);
}

// The two entry points as dlsym finds them.
using CreateExportObjFunction = IWebLog* (*)();
using DestroyExportObjFunction = void (*)(IWebLog*, void*);

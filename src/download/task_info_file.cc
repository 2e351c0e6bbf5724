// The task-info file: the task list of a download as an XML document beside the partial
// file, written whole by the controller and read back when a later run resumes.
#include <tinyxml2.h>

#include <memory>
#include <optional>

#include "download/download_task_manager.h"
#include "log/log.h"
#include "platform/checked_folder.h"
#include "platform/positioned_file.h"

namespace {

using tinyxml2::XMLElement;

template <typename Number>
void addNumber(tinyxml2::XMLDocument& document, XMLElement* parent, const char* name, Number value) {
  XMLElement* element = document.NewElement(name);
  element->SetText(value);
  parent->InsertEndChild(element);
}

void addText(tinyxml2::XMLDocument& document, XMLElement* parent, const char* name, const std::string& value) {
  XMLElement* element = document.NewElement(name);
  element->SetText(value.c_str());
  parent->InsertEndChild(element);
}

// A value that is not a number leaves the field as it was.
void readNumber(const XMLElement* element, std::int64_t& field) {
  std::int64_t value = 0;
  if (element->QueryInt64Text(&value) == tinyxml2::XML_SUCCESS) field = value;
}

void readNumber(const XMLElement* element, std::int32_t& field) {
  int value = 0;
  if (element->QueryIntText(&value) == tinyxml2::XML_SUCCESS) field = value;
}

template <typename Number>
void readAtomicNumber(const XMLElement* element, std::atomic<Number>& field) {
  Number value = field;
  readNumber(element, value);
  field = value;
}

// Far beyond the file of the largest download (a few hundred bytes per 1 MiB task).
constexpr std::size_t kTaskInfoLimit = 64u << 20;

std::string textOf(const XMLElement* element) { return element->GetText() ? element->GetText() : ""; }

std::unique_ptr<DownloadTask> readTask(const XMLElement* taskElement) {
  auto task = std::make_unique<DownloadTask>();
  for (const XMLElement* field = taskElement->FirstChildElement(); field; field = field->NextSiblingElement()) {
    const std::string name = field->Name();
    if (name == "StartPos") readNumber(field, task->StartPos);
    else if (name == "EndPos") readNumber(field, task->EndPos);
    else if (name == "DownloadedPos") readAtomicNumber(field, task->DownloadedPos);
    else if (name == "RemotePath") task->RemotePath = textOf(field);
    else if (name == "LocalPath") task->LocalPath = textOf(field);
    else if (name == "TaskStatus") readAtomicNumber(field, task->TaskStatus);
    else if (name == "TaskId") readNumber(field, task->TaskId);
    else if (name == "RequestTimes") task->RequestTimes = 0;  // counts start afresh in each run
  }
  return task;
}

}  // namespace

bool CDownloadTaskManager::taskInfoExists() const { return platform::checkedFileExists(taskInfoPath_); }

int CDownloadTaskManager::readTaskInfo() {
  tinyxml2::XMLDocument document;
  const std::optional<std::string> text = platform::readCheckedFile(taskInfoPath_, kTaskInfoLimit + 1);
  if (!text || text->size() > kTaskInfoLimit || document.Parse(text->data(), text->size()) != tinyxml2::XML_SUCCESS) return 1;
  const XMLElement* root = document.RootElement();
  if (root == nullptr) return 1;
  for (const XMLElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string name = child->Name();
    if (name == "TasksCount") readNumber(child, TasksCount);
    else if (name == "ContentLength") readNumber(child, ContentLength);
    else if (name == "DownloadTime") readNumber(child, DownloadTime);
    else if (name == "SourceUrl") savedSourceUrl_ = textOf(child);
    else if (name == "Validator") savedValidator_ = textOf(child);
    else if (name == "Task") {
      auto task = readTask(child);
      if (task->ContentLength == 0) task->ContentLength = ContentLength;
      addTask(std::move(task));
    }
  }
  return 1;
}

std::string CDownloadTaskManager::taskInfoText() const {
  tinyxml2::XMLDocument document;
  XMLElement* root = document.NewElement("TaskInfo");
  document.InsertEndChild(root);
  addNumber(document, root, "TasksCount", TasksCount);
  addNumber(document, root, "ContentLength", ContentLength);
  addNumber(document, root, "DownloadTime", DownloadTime);
  // Elements an earlier version skips when it reads the file.
  addText(document, root, "SourceUrl", sourceUrl_);
  if (!validator_.empty()) addText(document, root, "Validator", validator_);
  for (const auto& task : allTasks_) {
    XMLElement* element = document.NewElement("Task");
    root->InsertEndChild(element);
    addNumber(document, element, "StartPos", task->StartPos);
    addNumber(document, element, "EndPos", task->EndPos);
    addNumber(document, element, "DownloadedPos", task->DownloadedPos.load());
    addText(document, element, "RemotePath", task->RemotePath);
    addText(document, element, "LocalPath", task->LocalPath);
    addNumber(document, element, "TaskStatus", task->TaskStatus.load());
    addNumber(document, element, "TaskId", task->TaskId);
    addNumber(document, element, "RequestTimes", task->RequestTimes.load());
  }
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  return printer.CStr();
}

int CDownloadTaskManager::writeTaskInfo() {
  // The download goes on without it: a later run then resumes from the file saved before, or
  // starts over. Said once per stretch of failures, not at every save.
  const bool saved = platform::replaceFileAtomically(taskInfoPath_, taskInfoText());
  if (!saved && !taskInfoSaveFailed_) LOG(INFO) << " Task info not saved: " << taskInfoPath_;
  taskInfoSaveFailed_ = !saved;
  return 1;
}

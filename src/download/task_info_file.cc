// The task-info file: the task list of a download as an XML document beside the partial
// file, written whole by the controller and read back when a later run resumes.
#include <tinyxml2.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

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

// Start tags named "Task" (not "TasksCount") anywhere in the text.
std::int64_t countTaskElements(std::string_view text) {
  constexpr std::string_view kTag = "<Task";
  std::int64_t count = 0;
  for (std::size_t at = text.find(kTag); at != std::string_view::npos; at = text.find(kTag, at + kTag.size())) {
    const std::size_t next = at + kTag.size();
    if (next < text.size() && (text[next] == '>' || text[next] == '/' || std::isspace(static_cast<unsigned char>(text[next])))) {
      ++count;
    }
  }
  return count;
}

}  // namespace

bool CDownloadTaskManager::taskInfoExists() const { return platform::checkedFileExists(taskInfoPath_); }

int CDownloadTaskManager::readTaskInfo() {
  // Through its checked folder, and never more than one byte past the cap.
  const std::optional<std::string> text =
      platform::readCheckedFile(taskInfoPath_, static_cast<std::size_t>(kMaxTaskInfoBytes) + 1);
  if (!text) return 1;
  if (static_cast<std::int64_t>(text->size()) > kMaxTaskInfoBytes) {
    LOG(INFO) << " Task info refused: larger than " << kMaxTaskInfoBytes << " bytes";
    return 1;
  }
  // Counted before a document is built: a file of millions of tasks costs nothing.
  if (const std::int64_t tasks = countTaskElements(*text); tasks > kMaxSegments) {
    LOG(INFO) << " Task info refused: " << tasks << " tasks";
    return 1;
  }
  tinyxml2::XMLDocument document;
  if (document.Parse(text->data(), text->size()) != tinyxml2::XML_SUCCESS) return 1;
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
  const std::string text = taskInfoText();
  // The bytes the text counts reach the disk before the text does: after a power cut the
  // file never counts bytes that were still in the system's cache.
  const bool synced = output_ == nullptr || !output_->isOpen() || output_->syncData();
  const bool saved = synced && platform::replaceFileAtomically(taskInfoPath_, text);
  if (!saved && !taskInfoSaveFailed_) LOG(INFO) << " Task info not saved: " << taskInfoPath_;
  taskInfoSaveFailed_ = !saved;
  return 1;
}

/*
 * Reads a layout file, parses its XML and turns the elements into a tree of controls, depth first.
 * build() fetches the text and hands it to buildFromText(), which walks the document with a
 * LayoutParser of its own. An include or a ChildLayout file goes back through build(), so files
 * nest by recursion and share the builder's depth count and the manager's fonts and default
 * attributes. Failures are logged and come back as a null tree.
 */
#include "skinkit/layout_builder.h"

#include <tinyxml2.h>

#include "log/log.h"
#include "skinkit/container.h"
#include "skinkit/controls/combo.h"
#include "skinkit/controls/edit.h"
#include "skinkit/controls/label.h"
#include "skinkit/controls/option.h"
#include "skinkit/controls/progress.h"
#include "skinkit/paint_manager.h"

namespace skinkit {
namespace {

// Bounds the recursion, so a file that includes itself ends with a log line: 16 nested files may
// be open below the outermost one, and the next is refused.
constexpr int kMaxIncludeDepth = 16;

bool named(const tinyxml2::XMLElement* e, std::string_view name) { return equalsIgnoreCase(e->Name(), name); }

// Matches the name without regard to case, which tinyxml2's own lookup does not do. A missing
// attribute and an empty one both give an empty string.
std::string attr(const tinyxml2::XMLElement* e, const char* name) {
  for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
    if (equalsIgnoreCase(a->Name(), name)) return a->Value();
  }
  return {};
}

}  // namespace

std::unique_ptr<Control> createControl(std::string_view name) {
  auto is = [name](std::string_view n) { return equalsIgnoreCase(name, n); };
  if (is("Container")) return std::make_unique<Container>();
  if (is("VerticalLayout")) return std::make_unique<VerticalLayout>();
  if (is("HorizontalLayout")) return std::make_unique<HorizontalLayout>();
  if (is("TabLayout")) return std::make_unique<TabLayout>();
  if (is("ChildLayout")) return std::make_unique<Container>("ChildLayout");
  if (is("Label")) return std::make_unique<Label>();
  if (is("Text")) return std::make_unique<Text>();
  if (is("Button")) return std::make_unique<Button>();
  if (is("Option")) return std::make_unique<Option>();
  if (is("CheckBox")) return std::make_unique<CheckBox>();
  if (is("Progress")) return std::make_unique<Progress>();
  if (is("Combo")) return std::make_unique<Combo>();
  if (is("ListLabelElement")) return std::make_unique<ListLabelElement>();
  if (is("Edit")) return std::make_unique<Edit>();
  if (is("RichEdit")) return std::make_unique<RichEdit>();
  if (is("ScrollBar")) return std::make_unique<ScrollBar>();
  return std::make_unique<Control>(std::string(name));
}

// One pass over one document; included files get a parser of their own.
class LayoutParser {
 public:
  LayoutParser(LayoutBuilder& builder, std::string_view origin) : builder_(builder), origin_(origin) {}

  // A root other than Window is itself the control to build, which lets an included file hold a
  // bare control.
  std::unique_ptr<Control> document(const tinyxml2::XMLElement* root, WindowInfo* info) {
    if (!named(root, "Window")) return element(root);
    // Nested files are built with a null info, so the attributes of their Window element are
    // passed over; their Font and Default children still count.
    if (info) windowAttributes(root, *info);
    std::unique_ptr<Control> tree;
    // Order matters: defaults are applied while a control is being built, so a Default placed
    // after the control does not reach it. Once a tree exists, further control elements are
    // skipped.
    for (const auto* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
      if (named(e, "Font")) font(e);
      else if (named(e, "Default")) manager().setDefaultAttributes(attr(e, "name"), attr(e, "value"));
      else if (named(e, "Image")) continue;  // pictures are read when first drawn
      else if (!tree) tree = element(e);
    }
    return tree;
  }

 private:
  PaintManager& manager() { return builder_.manager_; }

  void windowAttributes(const tinyxml2::XMLElement* e, WindowInfo& info) {
    for (const auto* a = e->FirstAttribute(); a; a = a->Next()) {
      std::string_view name = a->Name(), value = a->Value();
      auto is = [name](std::string_view n) { return equalsIgnoreCase(name, n); };
      if (is("size")) info.size = parseSize(value);
      else if (is("caption")) info.caption = parseRect(value);
      else if (is("roundcorner")) info.roundCorner = parseSize(value);
      else if (is("mininfo")) info.minSize = parseSize(value);
      else if (is("maxinfo")) info.maxSize = parseSize(value);
      else if (is("sizebox")) info.sizeBox = parseRect(value);
      else if (is("bktrans") || is("layered")) info.layered = parseBool(value);
      else if (is("disabledfontcolor")) manager().setDefaultDisabledColor(parseColor(value).value_or(0xFFA7A6AA));
    }
  }

  void font(const tinyxml2::XMLElement* e) {
    FontSpec described;
    std::string family = attr(e, "name");
    if (!family.empty()) described.family = family;
    described.pixelSize = parseInt(attr(e, "size"), 12);
    described.bold = parseBool(attr(e, "bold"));
    described.italic = parseBool(attr(e, "italic"));
    described.underline = parseBool(attr(e, "underline"));
    std::string id = attr(e, "id");
    // Without an id the font takes its position among this document's Font elements, and those
    // with an id count too: no id, id 5, no id gives 0, 5, 2.
    int index = id.empty() ? fontCount_ : parseInt(id, fontCount_);
    ++fontCount_;
    manager().fonts().add(index, std::move(described), parseBool(attr(e, "default")));
  }

  std::unique_ptr<Control> element(const tinyxml2::XMLElement* e) {
    if (named(e, "Include")) return include(e);
    std::unique_ptr<Control> control = createControl(e->Name());
    // Class defaults go in before the element's own attributes, so that the element has the last
    // word on a value both of them set.
    if (const std::string* defaults = manager().defaultAttributes(e->Name())) control->applyAttributeList(*defaults);
    for (const auto* a = e->FirstAttribute(); a; a = a->Next()) control->setAttribute(a->Name(), a->Value());
    auto* container = dynamic_cast<Container*>(control.get());
    // Child elements of a control that is not a container are not read.
    if (!container) return control;
    for (const auto* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
      // Each repeat builds the file again, since every copy needs controls of its own. A count of
      // 3 gives three trees, 0 gives one and 500 gives 100.
      int times = named(child, "Include") ? std::clamp(parseInt(attr(child, "count"), 1), 1, 100) : 1;
      for (int i = 0; i < times; ++i) container->add(element(child));
    }
    // The tree from xmlfile is added after the children written inline.
    if (named(e, "ChildLayout")) {
      std::string file = attr(e, "xmlfile");
      if (!file.empty()) container->add(nested(file));
    }
    return control;
  }

  std::unique_ptr<Control> include(const tinyxml2::XMLElement* e) { return nested(attr(e, "source")); }

  std::unique_ptr<Control> nested(const std::string& file) {
    if (builder_.includeDepth_ >= kMaxIncludeDepth) {
      LOG(INFO) << " Skin layout includes too deeply: " << file << " from " << origin_;
      return nullptr;
    }
    // The depth is kept in the builder because each nested file gets a new parser, whose own
    // members start afresh. It must go up and down in pairs around build(), or later includes
    // would be refused too early.
    ++builder_.includeDepth_;
    std::unique_ptr<Control> tree = builder_.build(file, nullptr);
    --builder_.includeDepth_;
    return tree;
  }

  LayoutBuilder& builder_;
  std::string origin_;
  int fontCount_ = 0;
};

std::unique_ptr<Control> LayoutBuilder::build(std::string_view path, WindowInfo* info) {
  // A manager without a skin source is treated like a missing file.
  std::optional<std::string> xml = manager_.source() ? manager_.source()->read(path) : std::nullopt;
  if (!xml) {
    LOG(INFO) << " Skin layout not found: " << path;
    return nullptr;
  }
  return buildFromText(*xml, path, info);
}

std::unique_ptr<Control> LayoutBuilder::buildFromText(std::string_view xml, std::string_view origin,
                                                      WindowInfo* info) {
  // The parser walks this document by pointer, so it has to live until the tree is built.
  tinyxml2::XMLDocument doc;
  // Text holding only a comment parses without error yet has no root element, hence the second
  // test.
  if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) {
    LOG(INFO) << " Skin layout is malformed: " << origin << " (" << doc.ErrorStr() << ")";
    return nullptr;
  }
  std::unique_ptr<Control> tree = LayoutParser(*this, origin).document(doc.RootElement(), info);
  if (!tree) LOG(INFO) << " Skin layout holds no control: " << origin;
  return tree;
}

}  // namespace skinkit

/*
 * Presents a window's controls to assistive technology through ATK, as objects below the
 * accessible of a drawing canvas. Syncing does nothing until that accessible exists; from then on
 * each sync compares the controls with what their nodes remember, updates the nodes and signals
 * the differences. Names, states and actions are answered from the nodes, while positions and
 * progress values are read from the live control. Nodes hold plain pointers, so a control has to
 * be passed to forgetAccessibleControl before it is destroyed, and the host must stay valid while
 * the canvas can still take requests.
 */
#include "skinkit/backend/gtk_accessible.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "skinkit/accessible.h"
#include "skinkit/backend/window_backend.h"
#include "skinkit/controls/progress.h"

namespace skinkit {
namespace {

struct Tree;

// What an object of a control keeps between syncs, to tell what changed.
struct Node {
  Control* control = nullptr;  // nullptr once the control is gone
  // Cleared together with control when the object is retired, so callbacks check it before they
  // reach for the host or the canvas.
  Tree* tree = nullptr;
  AccessibleRole role = AccessibleRole::None;
  std::string name;
  std::string action;
  AccessibleStates states;
  // Last progress value announced, kept only to detect a change; the value interface asks the
  // control itself.
  int value = 0;
  // Holds one reference per entry, separate from the one in Tree::objects.
  std::vector<AtkObject*> children;
};

// GObject allocates this as plain memory and casts between it and AtkObject, so parent must stay
// the first member. The C++ state sits behind a pointer because no constructor would run for it
// here.
struct ControlAccessible {
  AtkObject parent;
  Node* node;
};
struct ControlAccessibleClass {
  AtkObjectClass parent_class;
};

struct Tree {
  WindowEvents* host = nullptr;
  GtkWidget* canvas = nullptr;
  AtkObject* canvasObject = nullptr;  // set once an assistive technology asked
  // Set by the first sync, so that a query for children builds the tree only if no sync has done
  // so yet.
  bool synced = false;
  // The exposed controls directly under the canvas, in layout order, with one reference per entry
  // besides the one in objects.
  std::vector<AtkObject*> top;
  std::unordered_map<Control*, AtkObject*> objects;  // each holds a reference
  ~Tree();
};

Node* nodeOf(AtkObject* object);
void syncList(Tree& tree, AtkObject* owner, std::vector<AtkObject*>& list, const std::vector<Control*>& wanted);
void syncTree(Tree& tree);

AtkRole atkRole(AccessibleRole role) {
  // There is no default case, so a compiler that checks switches over enums can point out a role
  // added later.
  switch (role) {
    case AccessibleRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::CheckBox: return ATK_ROLE_CHECK_BOX;
    case AccessibleRole::RadioButton: return ATK_ROLE_RADIO_BUTTON;
    case AccessibleRole::Link: return ATK_ROLE_LINK;
    case AccessibleRole::Text: return ATK_ROLE_TEXT;
    case AccessibleRole::ComboBox: return ATK_ROLE_COMBO_BOX;
    case AccessibleRole::ProgressBar: return ATK_ROLE_PROGRESS_BAR;
    case AccessibleRole::Label: return ATK_ROLE_LABEL;
    case AccessibleRole::Picture: return ATK_ROLE_IMAGE;
    case AccessibleRole::Page: return ATK_ROLE_PAGE;
    case AccessibleRole::None: break;
  }
  return ATK_ROLE_UNKNOWN;
}

// --- the object of one control

void controlComponentInit(AtkComponentIface* iface);
void controlActionInit(AtkActionIface* iface);
void controlValueInit(AtkValueIface* iface);

// Every control object carries all three interfaces whatever its role. Those without an action or
// a value answer with a count of 0, a null range or the number 0.
G_DEFINE_TYPE_WITH_CODE(ControlAccessible, control_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, controlComponentInit)
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, controlActionInit)
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, controlValueInit))

Node* nodeOf(AtkObject* object) { return reinterpret_cast<ControlAccessible*>(object)->node; }

const gchar* controlName(AtkObject* object) {
  if (object->name) return object->name;  // set by the assistive technology
  // The pointer belongs to the node and is good only until the next sync changes the name.
  return nodeOf(object)->name.c_str();
}

gint controlChildCount(AtkObject* object) { return static_cast<gint>(nodeOf(object)->children.size()); }

AtkObject* controlChild(AtkObject* object, gint index) {
  const auto& children = nodeOf(object)->children;
  if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
  // ATK's ref_child hands the caller a reference of its own, hence the extra ref.
  return ATK_OBJECT(g_object_ref(children[static_cast<std::size_t>(index)]));
}

// The list an object sits in depends on its parent: another control's children, or the tree's top
// list when the parent is the canvas. The type check has to come before nodeOf(parent), since the
// canvas accessible has a different layout and no node. A retired object under the canvas has no
// tree left and gets nullptr.
const std::vector<AtkObject*>* siblingsOf(AtkObject* object) {
  AtkObject* parent = object->accessible_parent;
  if (!parent) return nullptr;
  if (G_TYPE_CHECK_INSTANCE_TYPE(parent, control_accessible_get_type())) return &nodeOf(parent)->children;
  Node* node = nodeOf(object);
  return node->tree ? &node->tree->top : nullptr;
}

gint controlIndexInParent(AtkObject* object) {
  const auto* siblings = siblingsOf(object);
  if (!siblings) return -1;
  auto at = std::find(siblings->begin(), siblings->end(), object);
  // An object taken out of the list can still name its old parent, so not being found is an
  // ordinary case and gives -1.
  return at == siblings->end() ? -1 : static_cast<gint>(at - siblings->begin());
}

AtkStateSet* controlStates(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  Node* node = nodeOf(object);
  // A client may keep its reference after the control is gone; the object then reports itself as
  // defunct and nothing else.
  if (!node->control) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  const AccessibleStates& s = node->states;
  const std::pair<bool, AtkStateType> states[] = {
      {s.focusable, ATK_STATE_FOCUSABLE}, {s.focused, ATK_STATE_FOCUSED}, {s.checkable, ATK_STATE_CHECKABLE},
      {s.checked, ATK_STATE_CHECKED},     {s.enabled, ATK_STATE_ENABLED}, {s.enabled, ATK_STATE_SENSITIVE},
      {s.visible, ATK_STATE_VISIBLE},     {s.showing, ATK_STATE_SHOWING}, {s.editable, ATK_STATE_EDITABLE},
  };
  for (const auto& [on, state] : states) {
    if (on) atk_state_set_add_state(set, state);
  }
  if (node->role == AccessibleRole::Text && !s.editable) atk_state_set_add_state(set, ATK_STATE_MULTI_LINE);
  return set;
}

void controlFinalize(GObject* object) {
  // The children's references are not released here. retire() has already done that, because the
  // tree's map keeps every object alive until it is retired.
  delete reinterpret_cast<ControlAccessible*>(object)->node;
  G_OBJECT_CLASS(control_accessible_parent_class)->finalize(object);
}

void control_accessible_class_init(ControlAccessibleClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = controlName;
  atk->get_n_children = controlChildCount;
  atk->ref_child = controlChild;
  atk->get_index_in_parent = controlIndexInParent;
  atk->ref_state_set = controlStates;
  G_OBJECT_CLASS(klass)->finalize = controlFinalize;
}

// Runs inside g_object_new, so nodeOf() is usable as soon as the object is returned.
void control_accessible_init(ControlAccessible* self) { self->node = new Node; }

void controlExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
  *x = *y = *width = *height = 0;
  Node* node = nodeOf(ATK_OBJECT(component));
  if (!node->control || !node->tree || !node->tree->canvas) return;
  const Rect r = node->control->pos();
  // Control positions are relative to the canvas, and the window origin is added for screen
  // coordinates only: a control at (10, 20) in a canvas at (100, 50) is reported at (110, 70).
  // Before the canvas is realized it has no window and the offset stays 0.
  int originX = 0, originY = 0;
  GdkWindow* window = gtk_widget_get_window(node->tree->canvas);
  if (window && type == ATK_XY_SCREEN) gdk_window_get_origin(window, &originX, &originY);
  *x = originX + r.left;
  *y = originY + r.top;
  *width = r.width();
  *height = r.height();
}

gboolean controlGrabFocus(AtkComponent* component) {
  Node* node = nodeOf(ATK_OBJECT(component));
  // Whether focus is possible is judged by the states of the last sync. TRUE means that the
  // request went to the host, not that the focus has arrived.
  if (!node->control || !node->tree || !node->states.focusable) return FALSE;
  node->tree->host->focusControl(node->control);
  return TRUE;
}

void controlComponentInit(AtkComponentIface* iface) {
  iface->get_extents = controlExtents;
  iface->grab_focus = controlGrabFocus;
}

gint controlActionCount(AtkAction* action) { return nodeOf(ATK_OBJECT(action))->action.empty() ? 0 : 1; }

const gchar* controlActionName(AtkAction* action, gint index) {
  Node* node = nodeOf(ATK_OBJECT(action));
  return index == 0 && !node->action.empty() ? node->action.c_str() : nullptr;
}

// The action runs from the window's loop: a click may open a modal box, which must not
// hold the bus call that asked for it.
gboolean controlDoAction(AtkAction* action, gint index) {
  Node* node = nodeOf(ATK_OBJECT(action));
  // There is at most one action, so only index 0 is valid, and the enabled state is the one seen
  // at the last sync.
  if (index != 0 || node->action.empty() || !node->control || !node->tree || !node->states.enabled) return FALSE;
  node->tree->host->activateControl(node->control);
  return TRUE;
}

void controlActionInit(AtkActionIface* iface) {
  iface->get_n_actions = controlActionCount;
  iface->get_name = controlActionName;
  iface->do_action = controlDoAction;
}

// Gives nullptr for a retired object as well as for a control that is not a progress bar, so the
// value callbacks need a single test for both.
const Progress* progressOf(AtkValue* value) {
  Node* node = nodeOf(ATK_OBJECT(value));
  return node->control ? dynamic_cast<const Progress*>(node->control) : nullptr;
}

// Both outputs are written before the control is looked up, so a caller never reads an unset
// value; text is optional and may be null.
void controlValueAndText(AtkValue* value, gdouble* current, gchar** text) {
  *current = 0;
  if (text) *text = nullptr;
  if (const Progress* progress = progressOf(value)) *current = progress->value();
}

AtkRange* controlRange(AtkValue* value) {
  const Progress* progress = progressOf(value);
  if (!progress) return nullptr;
  return atk_range_new(progress->minValue(), progress->maxValue(), nullptr);
}

void setDouble(GValue* out, double value) {
  // g_value_init expects a GValue that holds no type yet, so this must run just once per output.
  g_value_init(out, G_TYPE_DOUBLE);
  g_value_set_double(out, value);
}

void controlCurrentValue(AtkValue* value, GValue* out) {
  const Progress* progress = progressOf(value);
  setDouble(out, progress ? progress->value() : 0);
}
void controlMinimumValue(AtkValue* value, GValue* out) {
  const Progress* progress = progressOf(value);
  setDouble(out, progress ? progress->minValue() : 0);
}
void controlMaximumValue(AtkValue* value, GValue* out) {
  const Progress* progress = progressOf(value);
  setDouble(out, progress ? progress->maxValue() : 0);
}

void controlValueInit(AtkValueIface* iface) {
  // The newer calls and the deprecated GValue ones are both filled in, so a client gets the same
  // numbers whichever set it uses. The macros only silence the deprecation warnings.
  iface->get_value_and_text = controlValueAndText;
  iface->get_range = controlRange;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  iface->get_current_value = controlCurrentValue;
  iface->get_minimum_value = controlMinimumValue;
  iface->get_maximum_value = controlMaximumValue;
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// --- the canvas: its accessible's children are the window's exposed controls

struct CanvasAccessible {
  GtkWidgetAccessible parent;
};
struct CanvasAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};
// Deriving from GTK's own widget accessible keeps its handling of the widget itself; only the
// children and the initialization are overridden. GTK also requires the accessible type of a
// widget class to derive from that of its parent class.
G_DEFINE_TYPE(CanvasAccessible, canvas_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

Tree* treeOf(AtkObject* canvasObject) {
  // The widget is null once the canvas has been destroyed while a client still holds its
  // accessible; callers then report no children.
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(canvasObject));
  return widget ? static_cast<Tree*>(g_object_get_data(G_OBJECT(widget), "skinkit-accessible-tree")) : nullptr;
}

// Builds the tree on the first query for children, so a client that asks before the next sync
// already gets the full list.
Tree* readyTree(AtkObject* canvasObject) {
  Tree* tree = treeOf(canvasObject);
  if (tree && !tree->synced) {
    tree->canvasObject = canvasObject;
    syncTree(*tree);
  }
  return tree;
}

gint canvasChildCount(AtkObject* object) {
  Tree* tree = readyTree(object);
  return tree ? static_cast<gint>(tree->top.size()) : 0;
}

AtkObject* canvasChild(AtkObject* object, gint index) {
  Tree* tree = readyTree(object);
  if (!tree || index < 0 || static_cast<std::size_t>(index) >= tree->top.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(tree->top[static_cast<std::size_t>(index)]));
}

void canvasInitialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(canvas_accessible_parent_class)->initialize(object, data);
  atk_object_set_role(object, ATK_ROLE_PANEL);
  // From here on syncAccessibleCanvas does real work; until this pointer is set it returns at
  // once.
  if (Tree* tree = treeOf(object)) tree->canvasObject = object;
}

void canvas_accessible_class_init(CanvasAccessibleClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = canvasChildCount;
  atk->ref_child = canvasChild;
  atk->initialize = canvasInitialize;
}

void canvas_accessible_init(CanvasAccessible*) {}

struct Canvas {
  GtkDrawingArea parent;
};
struct CanvasClass {
  GtkDrawingAreaClass parent_class;
};
G_DEFINE_TYPE(Canvas, canvas, GTK_TYPE_DRAWING_AREA)

void canvas_class_init(CanvasClass* klass) {
  // The accessible type is set per widget class, which is why the canvas has a class of its own:
  // setting it on GtkDrawingArea would affect every drawing area in the process.
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), canvas_accessible_get_type());
}

void canvas_init(Canvas*) {}

// --- keeping the objects in line with the controls

void retire(AtkObject* object) {
  // Cuts the object off from its control and tree, since clients may hold it for longer. The
  // pointers are cleared before the defunct signal, so a listener that calls back already sees a
  // dead object. Children lose only this list's reference; their entries in Tree::objects remain.
  Node* node = nodeOf(object);
  node->control = nullptr;
  node->tree = nullptr;
  for (AtkObject* child : node->children) g_object_unref(child);
  node->children.clear();
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

Tree::~Tree() {
  // The order of the map does not matter: an object still listed under the canvas or under a
  // parent has a second reference, which is dropped by the last loop or by the parent's retire().
  for (auto& [control, object] : objects) {
    retire(object);
    g_object_unref(object);
  }
  for (AtkObject* object : top) g_object_unref(object);
}

// Returns a borrowed pointer: the reference from g_object_new belongs to the map, and syncList
// takes another for its list. A new node is filled in completely, so the syncNode that follows has
// no difference to report and the object is announced by children-changed alone. The role is read
// only here and stays for the object's life.
AtkObject* objectFor(Tree& tree, Control* control, AtkObject* owner) {
  auto it = tree.objects.find(control);
  AtkObject* object = nullptr;
  if (it != tree.objects.end()) {
    object = it->second;
  } else {
    object = ATK_OBJECT(g_object_new(control_accessible_get_type(), nullptr));
    Node* node = nodeOf(object);
    node->control = control;
    node->tree = &tree;
    node->role = accessibleRole(*control);
    node->name = accessibleName(*control);
    node->action = accessibleAction(*control);
    node->states = accessibleStates(*control);
    if (auto* progress = dynamic_cast<const Progress*>(control)) node->value = progress->value();
    atk_object_set_role(object, atkRole(node->role));
    tree.objects.emplace(control, object);
  }
  // An object found in the map may have moved to another exposed parent since the last sync.
  if (object->accessible_parent != owner) atk_object_set_parent(object, owner);
  return object;
}

void syncNode(Tree& tree, AtkObject* object) {
  Node* node = nodeOf(object);
  Control* control = node->control;
  if (!control) return;
  if (std::string name = accessibleName(*control); name != node->name) {
    // The new name is stored before the signal, because listeners read it back through
    // controlName. States and value follow the same order.
    node->name = std::move(name);
    g_object_notify(G_OBJECT(object), "accessible-name");
  }
  node->action = accessibleAction(*control);
  const AccessibleStates was = node->states, now = accessibleStates(*control);
  node->states = now;
  // Enabled appears twice because ATK splits it into ENABLED and SENSITIVE, and controlStates sets
  // both.
  const std::tuple<bool, bool, AtkStateType> changes[] = {
      {was.checked, now.checked, ATK_STATE_CHECKED},   {was.enabled, now.enabled, ATK_STATE_ENABLED},
      {was.enabled, now.enabled, ATK_STATE_SENSITIVE}, {was.visible, now.visible, ATK_STATE_VISIBLE},
      {was.showing, now.showing, ATK_STATE_SHOWING},   {was.focusable, now.focusable, ATK_STATE_FOCUSABLE},
      {was.focused, now.focused, ATK_STATE_FOCUSED},
  };
  for (const auto& [before, after, state] : changes) {
    if (before != after) atk_object_notify_state_change(object, state, after);
  }
  // Sent only when focus is gained, so a control that keeps the focus is not announced again at
  // each sync.
  if (now.focused && !was.focused) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    atk_focus_tracker_notify(object);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  if (auto* progress = dynamic_cast<const Progress*>(control); progress && progress->value() != node->value) {
    node->value = progress->value();
    g_object_notify(G_OBJECT(object), "accessible-value");
  }
  // syncList calls syncNode for each child in turn, so one call at the top walks the whole exposed
  // tree.
  syncList(tree, object, node->children, accessibleChildren(*control));
}

// Replaces a list of children and signals only the differences. With old [A, B, C] and wanted [A,
// C, D] it emits remove at 1 for B and add at 2 for D; A and C are in both lists and cause no
// signal.
void syncList(Tree& tree, AtkObject* owner, std::vector<AtkObject*>& list, const std::vector<Control*>& wanted) {
  std::vector<AtkObject*> next;
  for (Control* control : wanted) next.push_back(ATK_OBJECT(g_object_ref(objectFor(tree, control, owner))));
  std::vector<AtkObject*> old;
  old.swap(list);
  // The new list is in place before any signal, so a listener that asks for children gets the
  // current ones.
  list = next;
  if (next != old) {
    // Going backwards keeps the remaining indices true for a listener that applies each removal at
    // once: dropping B and C from [A, B, C] emits 2, then 1.
    for (int i = static_cast<int>(old.size()) - 1; i >= 0; --i) {
      if (std::find(next.begin(), next.end(), old[i]) == next.end())
        g_signal_emit_by_name(owner, "children-changed::remove", i, old[i]);
    }
    for (std::size_t i = 0; i < next.size(); ++i) {
      if (std::find(old.begin(), old.end(), next[i]) == old.end())
        g_signal_emit_by_name(owner, "children-changed::add", static_cast<gint>(i), next[i]);
    }
  }
  // Released only after the signals that carry these objects. An object that left the list stays
  // in Tree::objects and is used again if its control reappears.
  for (AtkObject* object : old) g_object_unref(object);
  for (AtkObject* object : list) syncNode(tree, object);
}

void syncTree(Tree& tree) {
  if (!tree.canvasObject) return;
  // Set before the work starts, so a listener that queries the canvas during the signals does not
  // begin a second sync through readyTree.
  tree.synced = true;
  Control* root = tree.host->accessibleRoot();
  std::vector<Control*> wanted;
  // A missing or hidden root leaves the wanted list empty, which removes everything under the
  // canvas. A root that is itself not exposed is replaced by its children.
  if (root && root->isVisible()) {
    if (accessibleRole(*root) != AccessibleRole::None) wanted.push_back(root);
    else wanted = accessibleChildren(*root);
  }
  syncList(tree, tree.canvasObject, tree.top, wanted);
}

void removeFrom(std::vector<AtkObject*>& list, AtkObject* owner, AtkObject* object) {
  auto at = std::find(list.begin(), list.end(), object);
  if (at == list.end()) return;
  const gint index = static_cast<gint>(at - list.begin());
  // Taken out before the signal, as in syncList, while the list's reference is held until the
  // signal has returned.
  list.erase(at);
  g_signal_emit_by_name(owner, "children-changed::remove", index, object);
  g_object_unref(object);
}

}  // namespace

GtkWidget* newAccessibleCanvas(WindowEvents& host) {
  GtkWidget* canvas = GTK_WIDGET(g_object_new(canvas_get_type(), nullptr));
  auto* tree = new Tree;
  tree->host = &host;
  tree->canvas = canvas;
  // The canvas owns the tree and deletes it along with itself. The key must match the one used in
  // treeOf and in the two functions below.
  g_object_set_data_full(G_OBJECT(canvas), "skinkit-accessible-tree", tree,
                         [](gpointer data) { delete static_cast<Tree*>(data); });
  return canvas;
}

void syncAccessibleCanvas(GtkWidget* canvas) {
  auto* tree = static_cast<Tree*>(g_object_get_data(G_OBJECT(canvas), "skinkit-accessible-tree"));
  if (tree && tree->canvasObject) syncTree(*tree);
}

void forgetAccessibleControl(GtkWidget* canvas, Control* control) {
  auto* tree = static_cast<Tree*>(g_object_get_data(G_OBJECT(canvas), "skinkit-accessible-tree"));
  if (!tree) return;
  auto it = tree->objects.find(control);
  if (it == tree->objects.end()) return;
  AtkObject* object = it->second;
  // Erasing the entry keeps a later control allocated at the same address from being given this
  // object. The map's reference now rests with the local pointer and is dropped last, after the
  // removal signal and retire() have used the object.
  tree->objects.erase(it);
  AtkObject* parent = object->accessible_parent;
  if (parent == tree->canvasObject) removeFrom(tree->top, parent, object);
  else if (parent && G_TYPE_CHECK_INSTANCE_TYPE(parent, control_accessible_get_type()))
    removeFrom(nodeOf(parent)->children, parent, object);
  retire(object);
  g_object_unref(object);
}

}  // namespace skinkit

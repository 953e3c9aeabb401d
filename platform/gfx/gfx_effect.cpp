// Effects: parsing the effect text, parameters, techniques and passes; the
// render-to-surface helper.
#include "platform/gfx/gfx_effect.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/gfx/gfx_hand_back.h"
#include "platform/gfx/gfx_state_filter.h"
#include "platform/log.h"
#include "platform/win/resource.h"

namespace {

// A name too long for the buffer is cut to fit and still ends in a null: a buffer of 32 bytes
// keeps 31 characters.
void copy_name(char* dst, size_t size, const std::string& src) { std::snprintf(dst, size, "%s", src.c_str()); }

// The sampler word matters only for kinds that fall to the default case, which is how textures
// arrive. A word other than cube or volume gives a 2D sampler.
const char* glsl_type(uint32_t kind, const std::string& sampler) {
  switch (kind) {
    case PARAM_FLOAT:
      return "float";
    case PARAM_VECTOR2:
      return "vec2";
    case PARAM_VECTOR3:
      return "vec3";
    case PARAM_VECTOR4:
      return "vec4";
    case PARAM_MATRIX:
      return "mat4";
    case PARAM_BOOL:
      return "bool";
    case PARAM_INT:
      return "int";
    default:
      return sampler == "cube" ? "samplerCube" : (sampler == "volume" ? "sampler3D" : "sampler2D");
  }
}

// One parameter type of the effect text: its word, the kind it stands for and how many floats its
// value has.
struct kind_name {
  const char* name;
  uint32_t kind, floats;
};
// Names are compared whole, so vector, with four floats, is not confused with vector2. A texture
// has no floats; it gets a texture unit instead.
constexpr kind_name kinds[] = {{"float", PARAM_FLOAT, 1},   {"vector2", PARAM_VECTOR2, 2}, {"vector3", PARAM_VECTOR3, 3},
                               {"vector", PARAM_VECTOR4, 4}, {"matrix", PARAM_MATRIX, 16},  {"bool", PARAM_BOOL, 1},
                               {"int", PARAM_INT, 1},        {"texture", PARAM_TEXTURE, 0}};

}  // namespace

namespace {

// The constructor adds each effect and the destructor removes it, so the set never holds a dead
// pointer.
std::unordered_set<gfx_effect*>& effects_alive() {
  // Never destroyed: an object a global holds may go at the program's end,
  // after the set would have.
  static auto* effects = new std::unordered_set<gfx_effect*>;
  return *effects;
}

}  // namespace

// Visits in no particular order. The visitor must not create or destroy effects, because that
// changes the set while the loop walks it.
void gfx_for_each_effect(const gfx_device* device, const std::function<void(gfx_effect*)>& visit) {
  for (gfx_effect* e : effects_alive())
    if (e->device_ == device) visit(e);
}

// The effect keeps its own reference to the device, so device_ stays valid for its whole life.
gfx_effect::gfx_effect(gfx_device* device) : device_(device) {
  if (device_) device_->add_ref();
  effects_alive().insert(this);
}

gfx_effect::~gfx_effect() {
  effects_alive().erase(this);
  // Textures were taken with bind_ref and must go back through unbind_ref, while the shaders were
  // created by this effect and are released.
  for (gfx_base_texture* t : textures_)
    if (t) t->unbind_ref();
  for (auto& tech : techniques_)
    for (uint32_t i = 0; i < tech.pass_count; ++i) {
      if (tech.passes[i].vertex) tech.passes[i].vertex->release();
      if (tech.passes[i].pixel) tech.passes[i].pixel->release();
    }
  // The device goes last so it is still there while textures and shaders let go.
  if (device_) device_->release();
}

// Reads the text line by line, first directives and then shader code, and builds the shaders only
// once all of it is read. A small text could hold: parameter matrix wvp, technique t0, pass
// vertex=vs_main pixel=ps_main, state 27 1, then @common, @vertex and @pixel with the code. Once
// the arguments pass, the output is null on any failure.
hresult gfx_create_effect_from_text(gfx_device* device, const char* text, size_t size, gfx_effect** out) {
  if (!device || !text || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  auto* e = new gfx_effect(device);
  std::string common, vertex, pixel, declarations;
  // Null while directives are read. After the first marker it is never null again, so parameters,
  // techniques, passes and states must all come before the shader code.
  std::string* section = nullptr;
  std::vector<std::string> sampler_kinds;
  struct pass_entry {
    // Holds indices and not pointers, because techniques_ may move its elements as it grows.
    size_t technique = 0;
    uint32_t pass = 0;
    std::string vertex, pixel;
  };
  std::vector<pass_entry> entries;
  const char* p = text;
  const char* end = text + size;
  int line_no = 0;
  bool ok = true;
  while (p < end && ok) {
    // The search is bounded by size, so the text needs no terminating null, and a last line
    // without a newline is still read.
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    std::string line(p, nl ? nl : end);
    p = nl ? nl + 1 : end;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "@common" || line == "@vertex" || line == "@pixel") {
      section = line == "@common" ? &common : (line == "@vertex" ? &vertex : &pixel);
      *section += "#line " + std::to_string(line_no + 1) + "\n";
      continue;
    }
    // Code lines are copied as they are, blank ones included, which keeps the numbering from the
    // #line directive correct.
    if (section) {
      *section += line + "\n";
      continue;
    }
    char word[64] = {}, a[64] = {}, b[64] = {}, c[64] = {};
    // The width of 63 leaves room for the null in each 64-byte buffer. n is the number of words
    // found, and the branches use it to check that their operands are there.
    int n = std::sscanf(line.c_str(), "%63s %63s %63s %63s", word, a, b, c);
    // A blank line makes sscanf return -1. Lines whose first word starts with a slash or # are
    // skipped as comments.
    if (n <= 0 || word[0] == '/' || word[0] == '#') continue;
    std::string w = word;
    if (w == "parameter" && n >= 3) {
      gfx_param prm;
      bool known = false;
      for (const kind_name& k : kinds)
        if (std::strcmp(a, k.name) == 0) {
          prm.kind = k.kind;
          prm.floats = k.floats;
          known = true;
        }
      if (!known) {
        ok = false;
        break;
      }
      copy_name(prm.name, sizeof prm.name, b);
      std::string sampler = n >= 4 ? c : "2d";
      // Units are handed out in order of appearance among textures alone: the third texture gets
      // unit 2, however many other parameters stand between.
      if (prm.kind == PARAM_TEXTURE) prm.unit = static_cast<int32_t>(sampler_kinds.size());
      if (prm.kind == PARAM_TEXTURE) sampler_kinds.push_back(sampler);
      // Matrices start as identity: the steps of 5 hit elements 0, 5, 10 and 15, the diagonal.
      if (prm.kind == PARAM_MATRIX)
        for (int i = 0; i < 4; ++i) prm.value[i * 5] = 1;
      declarations += std::string("uniform ") + glsl_type(prm.kind, sampler) + " " + prm.name + ";\n";
      e->params_.params.push_back(prm);
      // Every parameter gets an entry, textures or not, so that textures_ and params share one
      // index. set_texture and bind_textures depend on that.
      e->textures_.push_back(nullptr);
    } else if (w == "technique" && n >= 2) {
      e->techniques_.emplace_back();
      copy_name(e->techniques_.back().name, sizeof e->techniques_.back().name, a);
    } else if (w == "pass" && !e->techniques_.empty()) {
      gfx_effect_technique& t = e->techniques_.back();
      if (t.pass_count >= max_effect_passes) {
        ok = false;
        break;
      }
      t.pass_count++;
      pass_entry entry;
      entry.technique = e->techniques_.size() - 1;
      entry.pass = t.pass_count - 1;
      // The two fields may come in either order, and one without an equals sign is ignored. A
      // stage left out keeps a null shader, so begin_pass unbinds that stage.
      for (const char* field : {a, b}) {
        std::string f = field;
        size_t eq = f.find('=');
        if (eq == std::string::npos) continue;
        std::string key = f.substr(0, eq), value = f.substr(eq + 1);
        if (key == "vertex") entry.vertex = value;
        if (key == "pixel") entry.pixel = value;
      }
      entries.push_back(entry);
    } else if (w == "state" && n >= 3 && !e->techniques_.empty() && e->techniques_.back().pass_count > 0) {
      gfx_effect_technique& t = e->techniques_.back();
      gfx_effect_pass& pass = t.passes[t.pass_count - 1];
      if (pass.state_count >= max_effect_states) {
        ok = false;
        break;
      }
      // Base 0 accepts decimal, hexadecimal and octal: 27 and 0x1B are the same state, while 010
      // means 8.
      pass.states[pass.state_count++] = {static_cast<uint32_t>(std::strtoul(a, nullptr, 0)),
                                         static_cast<uint32_t>(std::strtoul(b, nullptr, 0))};
    } else {
      // An unknown word, too few operands, or a pass or state with nothing to belong to ends the
      // parsing as a failure.
      ok = false;
    }
  }
  // The stage programs of every pass, from the shared code and their entries.
  for (const pass_entry& entry : entries) {
    if (!ok) break;
    gfx_effect_pass& pass = e->techniques_[entry.technique].passes[entry.pass];
    if (!entry.vertex.empty()) {
      // Declarations come first so that both the common and the stage code can use the uniforms.
      // Every pass gets the same source for a stage; only the entry name differs.
      std::string src = declarations + common + vertex;
      pass.vertex = new gfx_vertex_shader(device, 0, src.c_str(), src.size());
      copy_name(pass.vertex->entry_, sizeof pass.vertex->entry_, entry.vertex);
      // The shader points at the effect's parameter block and holds no copy, so values set later
      // reach it without touching the shader.
      pass.vertex->params_ = &e->params_;
    }
    if (!entry.pixel.empty()) {
      std::string src = declarations + common + pixel;
      pass.pixel = new gfx_pixel_shader(device, 0, src.c_str(), src.size());
      copy_name(pass.pixel->entry_, sizeof pass.pixel->entry_, entry.pixel);
      pass.pixel->params_ = &e->params_;
    }
  }
  if (!ok || e->techniques_.empty()) {
    // After a parse error this is the line that failed. When the text merely has no technique, it
    // is the last line read.
    platform_log("gfx: effect text not understood at line %d", line_no);
    e->release();
    return D3DXERR_INVALIDDATA;
  }
  *out = e;
  return S_OK;
}

hresult gfx_create_effect_from_resource(gfx_device* device, int id, gfx_effect** out) {
  const resource_entry* r = find_resource("EFFECT", id);
  // With no such resource the output is not written at all, unlike a failed parse, which sets it
  // to null.
  if (!r) return D3DERR_NOTFOUND;
  return gfx_create_effect_from_text(device, reinterpret_cast<const char*>(r->data), r->size, out);
}

hresult gfx_create_effect_from_resource_name(gfx_device* device, const char* name, gfx_effect** out) {
  const resource_entry* r = name ? find_resource_by_name("EFFECT", name) : nullptr;
  if (!r) return D3DERR_NOTFOUND;
  return gfx_create_effect_from_text(device, reinterpret_cast<const char*>(r->data), r->size, out);
}

// A handle is the index plus 1, so 0 can mean not found: the first parameter has handle 1. The
// first match wins if a name occurs twice, and the parent handle is ignored.
gfx_handle gfx_effect::get_parameter_by_name(gfx_handle, const char* name) const {
  if (!name) return gfx_handle{};
  for (size_t i = 0; i < params_.params.size(); ++i)
    if (std::strcmp(params_.params[i].name, name) == 0) return gfx_handle{static_cast<uint32_t>(i + 1)};
  return gfx_handle{};
}

gfx_handle gfx_effect::get_technique_by_name(const char* name) const {
  if (!name) return gfx_handle{};
  for (size_t i = 0; i < techniques_.size(); ++i)
    if (std::strcmp(techniques_[i].name, name) == 0) return gfx_handle{static_cast<uint32_t>(i + 1)};
  return gfx_handle{};
}

gfx_handle gfx_effect::get_technique(uint32_t index) const {
  return index < techniques_.size() ? gfx_handle{index + 1} : gfx_handle{};
}

hresult gfx_effect::set_technique(gfx_handle t) {
  // Zero and handles past the end are refused before the 1 is taken off, so technique_ always gets
  // a usable index here.
  if (!t || t.id > techniques_.size()) return D3DERR_INVALIDCALL;
  technique_ = t.id - 1;
  return S_OK;
}

hresult gfx_effect::validate_technique(gfx_handle t) const {
  return t && t.id <= techniques_.size() ? S_OK : D3DERR_INVALIDCALL;
}

gfx_param* gfx_effect::param(gfx_handle p, uint32_t kind) {
  if (!p || p.id > params_.params.size()) return nullptr;
  gfx_param& prm = params_.params[p.id - 1];
  // Separates only textures from numeric parameters. A float setter can therefore get a matrix,
  // and setters that need a particular kind must check it themselves.
  if ((kind == PARAM_TEXTURE) != (prm.kind == PARAM_TEXTURE)) return nullptr;
  // With filtering off, write_value does not count, so the serial goes up here on each successful
  // lookup instead.
  if (!gfx_state_filtering()) ++params_.serial;
  return &prm;
}

namespace {

// Writes `bytes` of `data` into the parameter's value; the programs take
// the effect's constants again only when a value changed.
void write_value(gfx_param_block& block, gfx_param& prm, const void* data, size_t bytes) {
  if (gfx_state_filtering()) {
    if (std::memcmp(prm.value.data(), data, bytes) == 0) return;
    ++block.serial;
  }
  // Only the given bytes are overwritten; the rest of the value keeps what it had.
  std::memcpy(prm.value.data(), data, bytes);
}

}  // namespace

hresult gfx_effect::set_matrix(gfx_handle p, const mat4* m) {
  gfx_param* prm = m ? param(p, PARAM_MATRIX) : nullptr;
  // param would also let other numeric kinds through, so the exact kind is tested again.
  if (!prm || prm->kind != PARAM_MATRIX) return D3DERR_INVALIDCALL;
  write_value(params_, *prm, m->m, sizeof m->m);
  return S_OK;
}

hresult gfx_effect::set_vector(gfx_handle p, const vec4* v) {
  gfx_param* prm = v ? param(p, PARAM_VECTOR4) : nullptr;
  // Accepts any parameter of one to four floats, so a vector2 can be set this way too; a matrix
  // with its 16 is refused.
  if (!prm || prm->floats == 0 || prm->floats > 4) return D3DERR_INVALIDCALL;
  const float f[4] = {v->x, v->y, v->z, v->w};
  write_value(params_, *prm, f, sizeof f);
  return S_OK;
}

hresult gfx_effect::set_float(gfx_handle p, float f) {
  gfx_param* prm = param(p, PARAM_FLOAT);
  if (!prm) return D3DERR_INVALIDCALL;
  write_value(params_, *prm, &f, sizeof f);
  return S_OK;
}

hresult gfx_effect::set_bool(gfx_handle p, bool b) { return set_float(p, b ? 1.0f : 0.0f); }
// Integers are kept as floats, which are exact up to 16777216; 16777217 would be stored as
// 16777216.
hresult gfx_effect::set_int(gfx_handle p, int32_t i) { return set_float(p, static_cast<float>(i)); }

hresult gfx_effect::get_float(gfx_handle p, float* out) const {
  if (!out || !p || p.id > params_.params.size()) return D3DERR_INVALIDCALL;
  *out = params_.params[p.id - 1].value[0];
  return S_OK;
}

hresult gfx_effect::set_value(gfx_handle p, const void* data, uint32_t bytes) {
  gfx_param* prm = data ? param(p, PARAM_FLOAT) : nullptr;
  // Bytes may be fewer than the parameter's size, but never more than its storage.
  if (!prm || bytes > sizeof prm->value) return D3DERR_INVALIDCALL;
  write_value(params_, *prm, data, bytes);
  return S_OK;
}

hresult gfx_effect::set_texture(gfx_handle p, gfx_base_texture* t) {
  if (!param(p, PARAM_TEXTURE)) return D3DERR_INVALIDCALL;
  // Only the effect's own slot changes here. The device gets the texture at the next begin_pass or
  // commit_changes.
  gfx_base_texture*& slot = textures_[p.id - 1];
  if (slot == t) return S_OK;
  if (t) t->bind_ref();
  gfx_base_texture* old = slot;
  slot = t;
  if (old) old->unbind_ref();
  return S_OK;
}

void gfx_effect::bind_textures() {
  // Empty slots are passed on as null, which clears whatever texture was left in that unit.
  for (size_t i = 0; i < params_.params.size(); ++i)
    if (params_.params[i].kind == PARAM_TEXTURE && params_.params[i].unit >= 0)
      device_->set_texture(static_cast<uint32_t>(params_.params[i].unit), textures_[i]);
}

hresult gfx_effect::begin(uint32_t* passes, uint32_t) {
  if (begun_ || technique_ >= techniques_.size()) return D3DERR_INVALIDCALL;
  if (passes) *passes = techniques_[technique_].pass_count;
  // These getters add references, which end gives back. They keep the saved shaders alive while
  // the passes bind others.
  device_->get_vertex_shader(&saved_vs_);
  device_->get_pixel_shader(&saved_ps_);
  saved_states_.clear();
  const gfx_effect_technique& t = techniques_[technique_];
  // The states of all passes are read before any pass is applied. A state listed in several passes
  // is saved more than once, each time with the value from before the effect.
  for (uint32_t i = 0; i < t.pass_count; ++i)
    for (uint32_t s = 0; s < t.passes[i].state_count; ++s) {
      uint32_t id = t.passes[i].states[s][0], value = 0;
      if (succeeded(device_->get_render_state(id, &value))) saved_states_.push_back({id, value});
    }
  begun_ = true;
  return S_OK;
}

hresult gfx_effect::begin_pass(uint32_t index) {
  // Passes do not nest: pass_ is -1 between them, and end_pass must close one before the next can
  // begin.
  if (!begun_ || pass_ >= 0 || index >= techniques_[technique_].pass_count) return D3DERR_INVALIDCALL;
  const gfx_effect_pass& pass = techniques_[technique_].passes[index];
  device_->set_vertex_shader(pass.vertex);
  device_->set_pixel_shader(pass.pixel);
  // Nothing is undone between passes, so a state set by pass 0 and not listed in pass 1 stays in
  // force until end.
  for (uint32_t s = 0; s < pass.state_count; ++s) device_->set_render_state(pass.states[s][0], pass.states[s][1]);
  bind_textures();
  pass_ = static_cast<int32_t>(index);
  return S_OK;
}

hresult gfx_effect::commit_changes() {
  if (pass_ < 0) return D3DERR_INVALIDCALL;
  // Only textures need binding again. Numeric values live in the block the shaders point to, and
  // its serial records their changes.
  bind_textures();
  return S_OK;
}

hresult gfx_effect::end_pass() {
  if (pass_ < 0) return D3DERR_INVALIDCALL;
  pass_ = -1;
  return S_OK;
}

hresult gfx_effect::end() {
  if (!begun_) return D3DERR_INVALIDCALL;
  // Closes a pass that is still open, so end works without end_pass.
  pass_ = -1;
  begun_ = false;
  // The device takes its own reference before the saved one is released below. Textures bound by
  // the passes are not put back.
  device_->set_vertex_shader(saved_vs_);
  device_->set_pixel_shader(saved_ps_);
  if (saved_vs_) saved_vs_->release();
  if (saved_ps_) saved_ps_->release();
  saved_vs_ = nullptr;
  saved_ps_ = nullptr;
  for (auto it = saved_states_.rbegin(); it != saved_states_.rend(); ++it) device_->set_render_state((*it)[0], (*it)[1]);
  return S_OK;
}

// ---------------------------------------------------------------- render to surface

hresult gfx_create_render_to_surface(gfx_device* device, uint32_t width, uint32_t height, pixel_format format,
                                     bool depth_stencil, pixel_format depth_format, gfx_render_to_surface** out) {
  if (!device || !out || width == 0 || height == 0) return D3DERR_INVALIDCALL;
  *out = nullptr;
  auto* r = new gfx_render_to_surface();
  r->device_ = device;
  device->add_ref();
  r->width_ = width;
  r->height_ = height;
  r->format_ = format;
  r->depth_enable_ = depth_stencil;
  r->depth_format_ = depth_format;
  // Creates the depth buffer if one was asked for. On failure the release below also gives back
  // the device reference taken above.
  hresult h = r->on_reset_device();
  if (failed(h)) {
    r->release();
    return h;
  }
  *out = r;
  return S_OK;
}

gfx_render_to_surface::~gfx_render_to_surface() {
  // Must run before the device is released, because ending an open scene still uses it.
  on_lost_device();
  if (device_) device_->release();
}

hresult gfx_render_to_surface::on_lost_device() {
  if (in_scene_) end_scene(D3DX_FILTER_NONE);
  if (depth_) depth_->release();
  depth_ = nullptr;
  return S_OK;
}

hresult gfx_render_to_surface::on_reset_device() {
  // Does nothing when no depth buffer is wanted or one already exists, so repeated calls do not
  // replace it.
  if (!depth_enable_ || depth_) return S_OK;
  return device_->create_depth_stencil_surface(width_, height_, depth_format_, MULTISAMPLE_NONE, 0, true, &depth_);
}

namespace {

// Puts back the render target, depth buffer and viewport that begin_scene
// found, and lets go of the saved surfaces.
void restore_saved_target(gfx_render_to_surface& r) {
  gfx_device* d = r.device_;
  // The target comes first because setting it resets the viewport; the saved viewport would be
  // lost if it were put back earlier.
  if (r.saved_target_) d->set_render_target(0, r.saved_target_);
  d->set_depth_stencil_surface(r.saved_depth_);
  d->set_viewport(&r.saved_viewport_);
  if (r.saved_target_) r.saved_target_->release();
  if (r.saved_depth_) r.saved_depth_->release();
  r.saved_target_ = r.saved_depth_ = nullptr;
}

}  // namespace

hresult gfx_render_to_surface::begin_scene(gfx_surface* surface, const gfx_viewport* viewport) {
  if (!surface || in_scene_) return D3DERR_INVALIDCALL;
  // The surface may be smaller than the helper but not larger, since the depth buffer has the
  // helper's size: 256 by 256 takes a 128 by 256 surface and refuses 512 by 256.
  if (surface->width() > width_ || surface->height() > height_) return D3DERR_INVALIDCALL;
  device_->get_viewport(&saved_viewport_);
  if (failed(device_->get_render_target(0, &saved_target_))) saved_target_ = nullptr;
  if (failed(device_->get_depth_stencil_surface(&saved_depth_))) saved_depth_ = nullptr;
  hresult r = device_->set_render_target(0, surface);
  // Without a depth buffer of its own the helper passes null here, which takes the caller's depth
  // buffer off for the scene.
  if (succeeded(r)) r = device_->set_depth_stencil_surface(depth_);
  if (succeeded(r) && viewport) r = device_->set_viewport(viewport);
  if (succeeded(r)) r = device_->begin_scene();
  // Whichever step failed, the caller's target, depth buffer and viewport go back, and in_scene_
  // is still false.
  if (failed(r)) {
    restore_saved_target(*this);
    return r;
  }
  // Keeps the surface alive until end_scene, which needs it for the mip levels.
  surface->add_ref();
  target_ = surface;
  in_scene_ = true;
  return S_OK;
}

hresult gfx_render_to_surface::end_scene(uint32_t mip_filter) {
  if (!in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = false;
  hresult r = device_->end_scene();
  restore_saved_target(*this);
  // Runs after the old target is back, so the texture is no longer being drawn to. Only level 0
  // can feed the smaller levels, and only the low byte of the filter is tested.
  if (target_->container_ && target_->level_ == 0 && (mip_filter & 0xFF) != D3DX_FILTER_NONE)
    target_->container_->generate_mip_sub_levels();
  target_->release();
  target_ = nullptr;
  // The result is that of the device's end_scene; the restoring and releasing above happen even
  // when it failed.
  return r;
}

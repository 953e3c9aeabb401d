/*
 * Gives the graphics code one shared vocabulary: state ids, the values those states take, flag
 * words, and the records passed between callers and the device. States are addressed by number and
 * carry 32-bit values, so colours travel packed and floats as their bit patterns. Some ids are the
 * base of a run (wrap modes, texture transforms, world matrices) and are reached by adding an
 * index. Some groups are codes to be compared whole, others are bits to be combined, and mixing
 * the two gives wrong results. Most records start at usable defaults, so callers set only what
 * differs.
 */
#pragma once
// Constants and plain records of the graphics device. Every numeric value is
// the one Direct3D 9 gives the same constant, because vertex tables, state
// tables, DDS files and settings store them as numbers.
#include <bit>
#include <cstdint>

#include "platform/image/pixel_format.h"
#include "platform/math/math_types.h"
#include "platform/win/win.h"

// ---------------------------------------------------------------- render states
constexpr uint32_t RS_ZENABLE = 7;
constexpr uint32_t RS_FILLMODE = 8;
constexpr uint32_t RS_SHADEMODE = 9;
constexpr uint32_t RS_ZWRITEENABLE = 14;
constexpr uint32_t RS_ALPHATESTENABLE = 15;
constexpr uint32_t RS_LASTPIXEL = 16;
constexpr uint32_t RS_SRCBLEND = 19;
constexpr uint32_t RS_DESTBLEND = 20;
constexpr uint32_t RS_CULLMODE = 22;
constexpr uint32_t RS_ZFUNC = 23;
// Compared with the pixel's alpha on a scale of 0 to 255, by the CMP_ function in RS_ALPHAFUNC.
constexpr uint32_t RS_ALPHAREF = 24;
constexpr uint32_t RS_ALPHAFUNC = 25;
constexpr uint32_t RS_DITHERENABLE = 26;
constexpr uint32_t RS_ALPHABLENDENABLE = 27;
constexpr uint32_t RS_FOGENABLE = 28;
constexpr uint32_t RS_SPECULARENABLE = 29;
constexpr uint32_t RS_FOGCOLOR = 34;
constexpr uint32_t RS_FOGTABLEMODE = 35;
constexpr uint32_t RS_FOGSTART = 36;
constexpr uint32_t RS_FOGEND = 37;
constexpr uint32_t RS_FOGDENSITY = 38;
constexpr uint32_t RS_RANGEFOGENABLE = 48;
constexpr uint32_t RS_STENCILENABLE = 52;
constexpr uint32_t RS_STENCILFAIL = 53;
constexpr uint32_t RS_STENCILZFAIL = 54;
constexpr uint32_t RS_STENCILPASS = 55;
constexpr uint32_t RS_STENCILFUNC = 56;
constexpr uint32_t RS_STENCILREF = 57;
constexpr uint32_t RS_STENCILMASK = 58;
constexpr uint32_t RS_STENCILWRITEMASK = 59;
// The ARGB colour that a texture stage reads through TA_TFACTOR.
constexpr uint32_t RS_TEXTUREFACTOR = 60;
// First of a run: texture coordinate set n uses RS_WRAP0 + n.
constexpr uint32_t RS_WRAP0 = 128;
constexpr uint32_t RS_CLIPPING = 136;
constexpr uint32_t RS_LIGHTING = 137;
constexpr uint32_t RS_AMBIENT = 139;
constexpr uint32_t RS_FOGVERTEXMODE = 140;
constexpr uint32_t RS_COLORVERTEX = 141;
constexpr uint32_t RS_LOCALVIEWER = 142;
constexpr uint32_t RS_NORMALIZENORMALS = 143;
constexpr uint32_t RS_DIFFUSEMATERIALSOURCE = 145;
constexpr uint32_t RS_SPECULARMATERIALSOURCE = 146;
constexpr uint32_t RS_AMBIENTMATERIALSOURCE = 147;
constexpr uint32_t RS_EMISSIVEMATERIALSOURCE = 148;
constexpr uint32_t RS_VERTEXBLEND = 151;
// A bit mask, not a switch: bit n turns on clip plane n, so planes 0 and 2 together are 5.
constexpr uint32_t RS_CLIPPLANEENABLE = 152;
// The point sizes and the three point scale factors are floats, passed as bit patterns.
constexpr uint32_t RS_POINTSIZE = 154;
constexpr uint32_t RS_POINTSIZE_MIN = 155;
constexpr uint32_t RS_POINTSPRITEENABLE = 156;
constexpr uint32_t RS_POINTSCALEENABLE = 157;
constexpr uint32_t RS_POINTSCALE_A = 158;
constexpr uint32_t RS_POINTSCALE_B = 159;
constexpr uint32_t RS_POINTSCALE_C = 160;
constexpr uint32_t RS_MULTISAMPLEANTIALIAS = 161;
constexpr uint32_t RS_MULTISAMPLEMASK = 162;
constexpr uint32_t RS_POINTSIZE_MAX = 166;
// With this on, each vertex picks its matrices from the palette by its index bytes; with it off,
// weight k goes with world matrix k.
constexpr uint32_t RS_INDEXEDVERTEXBLENDENABLE = 167;
constexpr uint32_t RS_COLORWRITEENABLE = 168;
constexpr uint32_t RS_BLENDOP = 171;
constexpr uint32_t RS_SCISSORTESTENABLE = 174;
// This and RS_DEPTHBIAS are floats as bit patterns too.
constexpr uint32_t RS_SLOPESCALEDEPTHBIAS = 175;
constexpr uint32_t RS_BLENDFACTOR = 193;
constexpr uint32_t RS_DEPTHBIAS = 195;
// While this is off, alpha is blended with the colour's factors and operation, and the three
// states after it have no effect.
constexpr uint32_t RS_SEPARATEALPHABLENDENABLE = 206;
constexpr uint32_t RS_SRCBLENDALPHA = 207;
constexpr uint32_t RS_DESTBLENDALPHA = 208;
constexpr uint32_t RS_BLENDOPALPHA = 209;
// Render state ids run below this bound.
constexpr uint32_t render_state_count = 256;

// Factor codes start at 1, so a zeroed state is not a valid factor.
constexpr uint32_t BLEND_ZERO = 1;
constexpr uint32_t BLEND_ONE = 2;
constexpr uint32_t BLEND_SRCCOLOR = 3;
constexpr uint32_t BLEND_INVSRCCOLOR = 4;
constexpr uint32_t BLEND_SRCALPHA = 5;
constexpr uint32_t BLEND_INVSRCALPHA = 6;
constexpr uint32_t BLEND_DESTALPHA = 7;
constexpr uint32_t BLEND_INVDESTALPHA = 8;
constexpr uint32_t BLEND_DESTCOLOR = 9;
constexpr uint32_t BLEND_INVDESTCOLOR = 10;
constexpr uint32_t BLEND_SRCALPHASAT = 11;
// The two BOTH codes belong in RS_SRCBLEND only and settle the destination factor as well,
// overriding RS_DESTBLEND.
constexpr uint32_t BLEND_BOTHSRCALPHA = 12;
constexpr uint32_t BLEND_BOTHINVSRCALPHA = 13;
// This and its inverse take their factor from the colour in RS_BLENDFACTOR.
constexpr uint32_t BLEND_BLENDFACTOR = 14;
constexpr uint32_t BLEND_INVBLENDFACTOR = 15;

constexpr uint32_t BLENDOP_ADD = 1;
// Source minus destination; REVSUBTRACT is destination minus source.
constexpr uint32_t BLENDOP_SUBTRACT = 2;
constexpr uint32_t BLENDOP_REVSUBTRACT = 3;
// MIN and MAX compare the unscaled colours, so the blend factors do not matter.
constexpr uint32_t BLENDOP_MIN = 4;
constexpr uint32_t BLENDOP_MAX = 5;

// The new value stands on the left: CMP_LESS passes when it is below the stored or reference one.
// Minus 1, the codes are bits for less (1), equal (2) and greater (4): CMP_LESSEQUAL is 4, and 4 -
// 1 = 3 is less plus equal.
constexpr uint32_t CMP_NEVER = 1;
constexpr uint32_t CMP_LESS = 2;
constexpr uint32_t CMP_EQUAL = 3;
constexpr uint32_t CMP_LESSEQUAL = 4;
constexpr uint32_t CMP_GREATER = 5;
constexpr uint32_t CMP_NOTEQUAL = 6;
constexpr uint32_t CMP_GREATEREQUAL = 7;
constexpr uint32_t CMP_ALWAYS = 8;

// Names the winding that is thrown away, not the one that is kept.
constexpr uint32_t CULL_NONE = 1;
constexpr uint32_t CULL_CW = 2;
constexpr uint32_t CULL_CCW = 3;

constexpr uint32_t FILL_POINT = 1;
constexpr uint32_t FILL_WIREFRAME = 2;
constexpr uint32_t FILL_SOLID = 3;

constexpr uint32_t SHADE_FLAT = 1;
constexpr uint32_t SHADE_GOURAUD = 2;

// Used by both RS_FOGTABLEMODE and RS_FOGVERTEXMODE. Linear fog reads the start and end states,
// the two exponential kinds read the density.
constexpr uint32_t FOG_NONE = 0;
constexpr uint32_t FOG_EXP = 1;
constexpr uint32_t FOG_EXP2 = 2;
constexpr uint32_t FOG_LINEAR = 3;

constexpr uint32_t ZB_FALSE = 0;
constexpr uint32_t ZB_TRUE = 1;
constexpr uint32_t ZB_USEW = 2;

constexpr uint32_t STENCILOP_KEEP = 1;
constexpr uint32_t STENCILOP_ZERO = 2;
constexpr uint32_t STENCILOP_REPLACE = 3;
// The SAT forms stop at the ends of the range, while INCR and DECR wrap: on 8 bits, 255 stays 255
// or becomes 0.
constexpr uint32_t STENCILOP_INCRSAT = 4;
constexpr uint32_t STENCILOP_DECRSAT = 5;
constexpr uint32_t STENCILOP_INVERT = 6;
constexpr uint32_t STENCILOP_INCR = 7;
constexpr uint32_t STENCILOP_DECR = 8;

// Where lighting takes a material colour from: the material itself, the vertex's diffuse colour,
// or its specular colour. The vertex colours count only while RS_COLORVERTEX is on.
constexpr uint32_t MCS_MATERIAL = 0;
constexpr uint32_t MCS_COLOR1 = 1;
constexpr uint32_t MCS_COLOR2 = 2;

// Vertex blending (RS_VERTEXBLEND): the count of weights each vertex carries;
// one matrix more than that is blended, the last weight being 1 minus the
// others. 0WEIGHTS blends one matrix with weight 1.
constexpr uint32_t VBF_DISABLE = 0;
constexpr uint32_t VBF_1WEIGHTS = 1;
constexpr uint32_t VBF_2WEIGHTS = 2;
constexpr uint32_t VBF_3WEIGHTS = 3;
// Outside the run of counts because 0 is taken: a mesh with one influence would compute 1 - 1 = 0,
// which is VBF_DISABLE, so callers must choose this value instead.
constexpr uint32_t VBF_0WEIGHTS = 256;

// Bits for RS_COLORWRITEENABLE; all four channels make 15, and 0 writes no colour at all.
constexpr uint32_t COLORWRITE_RED = 1;
constexpr uint32_t COLORWRITE_GREEN = 2;
constexpr uint32_t COLORWRITE_BLUE = 4;
constexpr uint32_t COLORWRITE_ALPHA = 8;

// ---------------------------------------------------------------- texture stages
constexpr uint32_t TSS_COLOROP = 1;
constexpr uint32_t TSS_COLORARG1 = 2;
constexpr uint32_t TSS_COLORARG2 = 3;
constexpr uint32_t TSS_ALPHAOP = 4;
constexpr uint32_t TSS_ALPHAARG1 = 5;
constexpr uint32_t TSS_ALPHAARG2 = 6;
// The four matrix entries, like the luminance scale and offset further down, are floats passed as
// bit patterns.
constexpr uint32_t TSS_BUMPENVMAT00 = 7;
constexpr uint32_t TSS_BUMPENVMAT01 = 8;
constexpr uint32_t TSS_BUMPENVMAT10 = 9;
constexpr uint32_t TSS_BUMPENVMAT11 = 10;
// Holds a coordinate set number combined with one of the TSS_TCI_ codes.
constexpr uint32_t TSS_TEXCOORDINDEX = 11;
constexpr uint32_t TSS_BUMPENVLSCALE = 22;
constexpr uint32_t TSS_BUMPENVLOFFSET = 23;
constexpr uint32_t TSS_TEXTURETRANSFORMFLAGS = 24;
constexpr uint32_t TSS_COLORARG0 = 26;
constexpr uint32_t TSS_ALPHAARG0 = 27;
// Where the stage puts its result: TA_CURRENT, or TA_TEMP for a later stage to read.
constexpr uint32_t TSS_RESULTARG = 28;
constexpr uint32_t TSS_CONSTANT = 32;
// One above the highest id, TSS_CONSTANT, so an array of this size can be indexed by id directly;
// the ids have gaps, which leaves some entries without a name.
constexpr uint32_t texture_stage_state_count = 33;
constexpr uint32_t max_texture_stages = 8;

// As a stage's colour operation it ends the chain: this stage and those after it do nothing.
constexpr uint32_t TOP_DISABLE = 1;
constexpr uint32_t TOP_SELECTARG1 = 2;
constexpr uint32_t TOP_SELECTARG2 = 3;
constexpr uint32_t TOP_MODULATE = 4;
constexpr uint32_t TOP_MODULATE2X = 5;
constexpr uint32_t TOP_MODULATE4X = 6;
constexpr uint32_t TOP_ADD = 7;
constexpr uint32_t TOP_ADDSIGNED = 8;
constexpr uint32_t TOP_ADDSIGNED2X = 9;
constexpr uint32_t TOP_SUBTRACT = 10;
constexpr uint32_t TOP_ADDSMOOTH = 11;
constexpr uint32_t TOP_BLENDDIFFUSEALPHA = 12;
constexpr uint32_t TOP_BLENDTEXTUREALPHA = 13;
constexpr uint32_t TOP_BLENDFACTORALPHA = 14;
constexpr uint32_t TOP_BLENDTEXTUREALPHAPM = 15;
constexpr uint32_t TOP_BLENDCURRENTALPHA = 16;
constexpr uint32_t TOP_PREMODULATE = 17;
constexpr uint32_t TOP_MODULATEALPHA_ADDCOLOR = 18;
constexpr uint32_t TOP_MODULATECOLOR_ADDALPHA = 19;
constexpr uint32_t TOP_MODULATEINVALPHA_ADDCOLOR = 20;
constexpr uint32_t TOP_MODULATEINVCOLOR_ADDALPHA = 21;
constexpr uint32_t TOP_BUMPENVMAP = 22;
constexpr uint32_t TOP_BUMPENVMAPLUMINANCE = 23;
constexpr uint32_t TOP_DOTPRODUCT3 = 24;
// MULTIPLYADD and LERP take three inputs, the third from TSS_COLORARG0 or TSS_ALPHAARG0.
constexpr uint32_t TOP_MULTIPLYADD = 25;
constexpr uint32_t TOP_LERP = 26;

// An argument is a source in the low four bits plus modifier bits: TA_TEXTURE | TA_COMPLEMENT is
// 0x12, the inverted texture colour. Mask with this before comparing sources.
constexpr uint32_t TA_SELECTMASK = 0x0F;
constexpr uint32_t TA_DIFFUSE = 0;
constexpr uint32_t TA_CURRENT = 1;
constexpr uint32_t TA_TEXTURE = 2;
constexpr uint32_t TA_TFACTOR = 3;
constexpr uint32_t TA_SPECULAR = 4;
constexpr uint32_t TA_TEMP = 5;
constexpr uint32_t TA_CONSTANT = 6;
constexpr uint32_t TA_COMPLEMENT = 0x10;
constexpr uint32_t TA_ALPHAREPLICATE = 0x20;

// Texture coordinate index: low bits pick the set, high bits generate.
constexpr uint32_t TSS_TCI_PASSTHRU = 0x00000;
// A code in the high half, not a set of flags: 0x10000 | 0x20000 is the reflection vector's code.
// The low bits keep the set number, whose wrap mode still applies.
constexpr uint32_t TSS_TCI_CAMERASPACENORMAL = 0x10000;
constexpr uint32_t TSS_TCI_CAMERASPACEPOSITION = 0x20000;
constexpr uint32_t TSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;
constexpr uint32_t TSS_TCI_SPHEREMAP = 0x40000;

constexpr uint32_t TTFF_DISABLE = 0;
constexpr uint32_t TTFF_COUNT1 = 1;
constexpr uint32_t TTFF_COUNT2 = 2;
constexpr uint32_t TTFF_COUNT3 = 3;
constexpr uint32_t TTFF_COUNT4 = 4;
// A flag added to a count: TTFF_COUNT3 | TTFF_PROJECTED is 259, and the first two coordinates are
// divided by the third.
constexpr uint32_t TTFF_PROJECTED = 256;

// ---------------------------------------------------------------- samplers
constexpr uint32_t SAMP_ADDRESSU = 1;
constexpr uint32_t SAMP_ADDRESSV = 2;
constexpr uint32_t SAMP_ADDRESSW = 3;
constexpr uint32_t SAMP_BORDERCOLOR = 4;
constexpr uint32_t SAMP_MAGFILTER = 5;
constexpr uint32_t SAMP_MINFILTER = 6;
constexpr uint32_t SAMP_MIPFILTER = 7;
constexpr uint32_t SAMP_MIPMAPLODBIAS = 8;
constexpr uint32_t SAMP_MAXMIPLEVEL = 9;
constexpr uint32_t SAMP_MAXANISOTROPY = 10;
// An array bound for sampler state ids, which leaves room past SAMP_MAXANISOTROPY for ids 11 to
// 13.
constexpr uint32_t sampler_state_count = 14;
// Twice max_texture_stages: the fixed stages use the first eight, while pixel shaders can read the
// others.
constexpr uint32_t max_samplers = 16;

constexpr uint32_t TADDRESS_WRAP = 1;
constexpr uint32_t TADDRESS_MIRROR = 2;
constexpr uint32_t TADDRESS_CLAMP = 3;
// Outside 0 to 1 the sampler returns SAMP_BORDERCOLOR.
constexpr uint32_t TADDRESS_BORDER = 4;
constexpr uint32_t TADDRESS_MIRRORONCE = 5;

// As the mip filter it keeps sampling on one level; POINT picks the nearest level and LINEAR
// blends two.
constexpr uint32_t TEXF_NONE = 0;
constexpr uint32_t TEXF_POINT = 1;
constexpr uint32_t TEXF_LINEAR = 2;
constexpr uint32_t TEXF_ANISOTROPIC = 3;

// ---------------------------------------------------------------- transforms
constexpr uint32_t TS_VIEW = 2;
constexpr uint32_t TS_PROJECTION = 3;
// Stage n's texture matrix is TS_TEXTURE0 + n, so eight stages use ids 16 to 23.
constexpr uint32_t TS_TEXTURE0 = 16;
constexpr uint32_t TS_WORLD = 256;
// World matrix n of vertex blending; n = 0 is TS_WORLD.
constexpr uint32_t ts_world_matrix(uint32_t n) { return TS_WORLD + n; }
// World matrices the device keeps for blending (0 .. this - 1); indexed
// blending reads its palette from them.
constexpr uint32_t gfx_blend_palette_size = 32;

// ---------------------------------------------------------------- primitives
constexpr uint32_t PT_POINTLIST = 1;
constexpr uint32_t PT_LINELIST = 2;
constexpr uint32_t PT_LINESTRIP = 3;
// Lists use three vertices per triangle; strips and fans share them: 12 vertices make 4 triangles
// in a list and 10 in a strip or fan.
constexpr uint32_t PT_TRIANGLELIST = 4;
constexpr uint32_t PT_TRIANGLESTRIP = 5;
constexpr uint32_t PT_TRIANGLEFAN = 6;

// ---------------------------------------------------------------- vertex formats
constexpr uint32_t FVF_POSITION_MASK = 0x400E;
// The position kinds are codes within FVF_POSITION_MASK, not flags: XYZ | XYZRHW is 0x006, which
// means XYZB1. Mask first, then compare for equality.
constexpr uint32_t FVF_XYZ = 0x002;
constexpr uint32_t FVF_XYZRHW = 0x004;
constexpr uint32_t FVF_XYZB1 = 0x006;
constexpr uint32_t FVF_XYZB2 = 0x008;
constexpr uint32_t FVF_XYZB3 = 0x00A;
// The position plus four 4-byte blend values, 12 + 16 = 28 bytes. With FVF_LASTBETA_UBYTE4 the
// fourth value holds four index bytes, which leaves three float weights.
constexpr uint32_t FVF_XYZB4 = 0x00C;
constexpr uint32_t FVF_XYZB5 = 0x00E;
// The reason the position mask holds bit 0x4000: without it this kind would read as plain XYZ.
constexpr uint32_t FVF_XYZW = 0x4002;
constexpr uint32_t FVF_NORMAL = 0x010;
constexpr uint32_t FVF_PSIZE = 0x020;
constexpr uint32_t FVF_DIFFUSE = 0x040;
constexpr uint32_t FVF_SPECULAR = 0x080;
// A number, not flags: (fvf & mask) >> FVF_TEXCOUNT_SHIFT gives the count of coordinate sets, so
// FVF_TEX3 is three sets and not sets 1 and 2.
constexpr uint32_t FVF_TEXCOUNT_MASK = 0xF00;
constexpr uint32_t FVF_TEXCOUNT_SHIFT = 8;
constexpr uint32_t FVF_TEX0 = 0x000;
constexpr uint32_t FVF_TEX1 = 0x100;
constexpr uint32_t FVF_TEX2 = 0x200;
constexpr uint32_t FVF_TEX3 = 0x300;
constexpr uint32_t FVF_TEX4 = 0x400;
constexpr uint32_t FVF_TEX5 = 0x500;
constexpr uint32_t FVF_TEX6 = 0x600;
constexpr uint32_t FVF_TEX7 = 0x700;
constexpr uint32_t FVF_TEX8 = 0x800;
constexpr uint32_t FVF_LASTBETA_UBYTE4 = 0x1000;
constexpr uint32_t FVF_LASTBETA_D3DCOLOR = 0x8000;
// Size code of texture coordinate set i, in bits 16 + 2i: 0 two floats,
// 1 three, 2 four, 3 one.
constexpr uint32_t FVF_TEXTUREFORMAT2 = 0;
constexpr uint32_t FVF_TEXTUREFORMAT1 = 3;
constexpr uint32_t FVF_TEXTUREFORMAT3 = 1;
constexpr uint32_t FVF_TEXTUREFORMAT4 = 2;
// Shifts the code to its set's two bits: one float for set 1 is 3 << 18 = 0xC0000. Sets run from 0
// to 7; set 7 ends at bit 31.
constexpr uint32_t fvf_texcoord_size1(uint32_t i) { return FVF_TEXTUREFORMAT1 << (i * 2 + 16); }
// Two floats is code 0, so the result is 0 for whichever set is asked; it exists to let a layout
// be spelled out in full.
constexpr uint32_t fvf_texcoord_size2(uint32_t) { return FVF_TEXTUREFORMAT2; }
constexpr uint32_t fvf_texcoord_size3(uint32_t i) { return FVF_TEXTUREFORMAT3 << (i * 2 + 16); }
constexpr uint32_t fvf_texcoord_size4(uint32_t i) { return FVF_TEXTUREFORMAT4 << (i * 2 + 16); }

// ---------------------------------------------------------------- resources
constexpr uint32_t POOL_DEFAULT = 0;
// Managed resources keep a system copy and survive a device reset, whereas those in POOL_DEFAULT
// have to be released before one and made again.
constexpr uint32_t POOL_MANAGED = 1;
constexpr uint32_t POOL_SYSTEMMEM = 2;
constexpr uint32_t POOL_SCRATCH = 3;

// This bit and the next steer check_device_format; a resource is one or the other, not both.
constexpr uint32_t USAGE_RENDERTARGET = 0x1;
constexpr uint32_t USAGE_DEPTHSTENCIL = 0x2;
constexpr uint32_t USAGE_WRITEONLY = 0x8;
constexpr uint32_t USAGE_SOFTWAREPROCESSING = 0x10;
constexpr uint32_t USAGE_DONOTCLIP = 0x20;
constexpr uint32_t USAGE_POINTS = 0x40;
constexpr uint32_t USAGE_DYNAMIC = 0x200;
constexpr uint32_t USAGE_AUTOGENMIPMAP = 0x400;

// Promises not to write through the pointer; gfx_surface::get_dc locks this way because it only
// copies pixels out.
constexpr uint32_t LOCK_READONLY = 0x10;
constexpr uint32_t LOCK_NOSYSLOCK = 0x800;
// Promises to leave data already used by draws alone, so the device need not wait; LOCK_DISCARD
// gives up the whole old content instead. Both are for dynamic resources.
constexpr uint32_t LOCK_NOOVERWRITE = 0x1000;
constexpr uint32_t LOCK_DISCARD = 0x2000;
constexpr uint32_t LOCK_DONOTWAIT = 0x4000;
constexpr uint32_t LOCK_NO_DIRTY_UPDATE = 0x8000;

constexpr uint32_t RTYPE_SURFACE = 1;
constexpr uint32_t RTYPE_VOLUME = 2;
constexpr uint32_t RTYPE_TEXTURE = 3;
constexpr uint32_t RTYPE_VOLUMETEXTURE = 4;
constexpr uint32_t RTYPE_CUBETEXTURE = 5;
constexpr uint32_t RTYPE_VERTEXBUFFER = 6;
constexpr uint32_t RTYPE_INDEXBUFFER = 7;

// Faces are numbered in the order in which DDS files store them.
constexpr uint32_t CUBEMAP_FACE_POSITIVE_X = 0;
constexpr uint32_t CUBEMAP_FACE_NEGATIVE_X = 1;
constexpr uint32_t CUBEMAP_FACE_POSITIVE_Y = 2;
constexpr uint32_t CUBEMAP_FACE_NEGATIVE_Y = 3;
constexpr uint32_t CUBEMAP_FACE_POSITIVE_Z = 4;
constexpr uint32_t CUBEMAP_FACE_NEGATIVE_Z = 5;

// Bits that combine: 7 clears colour, depth and stencil together.
constexpr uint32_t CLEAR_TARGET = 1;
constexpr uint32_t CLEAR_ZBUFFER = 2;
constexpr uint32_t CLEAR_STENCIL = 4;

// ---------------------------------------------------------------- device creation
constexpr uint32_t DEVTYPE_HAL = 1;
// Accepted by gfx_system::create_device just like HAL; DEVTYPE_SW is refused there.
constexpr uint32_t DEVTYPE_REF = 2;
constexpr uint32_t DEVTYPE_SW = 3;

constexpr uint32_t CREATE_FPU_PRESERVE = 0x2;
constexpr uint32_t CREATE_MULTITHREADED = 0x4;
constexpr uint32_t CREATE_PUREDEVICE = 0x10;
// One of the three vertex processing bits is chosen; the flags above combine with it.
constexpr uint32_t CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t CREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr uint32_t CREATE_MIXED_VERTEXPROCESSING = 0x80;

constexpr uint32_t MULTISAMPLE_NONE = 0;
// The exception in a group whose values are otherwise sample counts: 1 asks for a type graded by
// quality level, not for one sample.
constexpr uint32_t MULTISAMPLE_NONMASKABLE = 1;
constexpr uint32_t MULTISAMPLE_2_SAMPLES = 2;
constexpr uint32_t MULTISAMPLE_4_SAMPLES = 4;
constexpr uint32_t MULTISAMPLE_8_SAMPLES = 8;

constexpr uint32_t SWAPEFFECT_DISCARD = 1;
constexpr uint32_t SWAPEFFECT_FLIP = 2;
constexpr uint32_t SWAPEFFECT_COPY = 3;

constexpr uint32_t PRESENT_INTERVAL_DEFAULT = 0;
constexpr uint32_t PRESENT_INTERVAL_ONE = 1;
constexpr uint32_t PRESENT_INTERVAL_TWO = 2;
// Presents without waiting for the display's retrace; the top bit sets it apart from the counts of
// intervals.
constexpr uint32_t PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

constexpr uint32_t PRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr uint32_t PRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x2;

// ---------------------------------------------------------------- lights
constexpr uint32_t LIGHT_POINT = 1;
constexpr uint32_t LIGHT_SPOT = 2;
constexpr uint32_t LIGHT_DIRECTIONAL = 3;
// This limit and the next are reported in the capabilities. Six clip planes need six bits of
// RS_CLIPPLANEENABLE.
constexpr uint32_t max_active_lights = 8;
constexpr uint32_t max_clip_planes = 6;

// ---------------------------------------------------------------- capability bits
constexpr uint32_t PRASTERCAPS_DITHER = 0x1;
// These bits are combined into gfx_caps::raster_caps, the PTEXTURECAPS_ ones into texture_caps, so
// test them with & and not with equality.
constexpr uint32_t PRASTERCAPS_ZTEST = 0x10;
constexpr uint32_t PRASTERCAPS_FOGVERTEX = 0x80;
constexpr uint32_t PRASTERCAPS_FOGTABLE = 0x100;
constexpr uint32_t PRASTERCAPS_MIPMAPLODBIAS = 0x2000;
constexpr uint32_t PRASTERCAPS_FOGRANGE = 0x10000;
constexpr uint32_t PRASTERCAPS_ANISOTROPY = 0x20000;
constexpr uint32_t PRASTERCAPS_WFOG = 0x100000;
constexpr uint32_t PRASTERCAPS_ZFOG = 0x200000;
constexpr uint32_t PRASTERCAPS_SCISSORTEST = 0x1000000;

constexpr uint32_t PTEXTURECAPS_PERSPECTIVE = 0x1;
constexpr uint32_t PTEXTURECAPS_ALPHA = 0x4;
constexpr uint32_t PTEXTURECAPS_PROJECTED = 0x400;
constexpr uint32_t PTEXTURECAPS_CUBEMAP = 0x800;
constexpr uint32_t PTEXTURECAPS_VOLUMEMAP = 0x2000;
constexpr uint32_t PTEXTURECAPS_MIPMAP = 0x4000;
constexpr uint32_t PTEXTURECAPS_MIPVOLUMEMAP = 0x8000;
constexpr uint32_t PTEXTURECAPS_MIPCUBEMAP = 0x10000;

// The bit for operation n is 1 << (n - 1): TOP_BUMPENVMAP is 22, and 1 << 21 is 0x200000.
constexpr uint32_t TEXOPCAPS_BUMPENVMAP = 0x200000;
constexpr uint32_t TEXOPCAPS_BUMPENVMAPLUMINANCE = 0x400000;

// Version 3.0 is 0xFFFE0300. With the major number above the minor, versions of one kind compare
// with < and >=; vertex and pixel versions differ in the high half and must not be compared with
// each other.
constexpr uint32_t vertex_shader_version(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr uint32_t pixel_shader_version(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }

// ---------------------------------------------------------------- records
struct gfx_viewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  // The depth range that the projected 0 to 1 is mapped into.
  float min_z = 0, max_z = 1;
};

// 68 bytes, as the system's tables hold materials.
// One entry of the per-instance stream of gfx_device::draw_primitive_up_instanced:
// world position and alpha factor, then the second row of the world matrix
// and the fog density (0: the device's).
struct gfx_instance {
  // Eight floats, 32 bytes, read as a vertex stream: reordering or adding members changes what the
  // device reads.
  float x = 0, y = 0, z = 0;
  float alpha = 1.0f;
  // The default is the second row of an identity matrix, an upright instance.
  float up_x = 0, up_y = 1.0f, up_z = 0;
  float fog_density = 0;
};

// The members must stay tightly packed floats in this order, as stored tables rely on the layout.
struct gfx_material {
  color4 diffuse, ambient, specular, emissive;
  float power = 0;
};

struct gfx_light {
  uint32_t type = LIGHT_DIRECTIONAL;
  color4 diffuse, specular, ambient;
  // Used by point and spot lights; the direction is used by spot and directional ones.
  vec3 position;
  vec3 direction;
  float range = 0;
  float falloff = 0;
  // Brightness is divided by a0 + a1 * d + a2 * d * d. All three start at 0, so a point or spot
  // light has to set at least one.
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  // Spot cone angles in radians: full light inside theta, none outside phi, so theta must not
  // exceed phi.
  float theta = 0, phi = 0;
};

struct gfx_present_parameters {
  // In windowed mode a zero side is taken from the window; gfx_system::make_device writes the size
  // it used back here.
  uint32_t back_buffer_width = 0;
  uint32_t back_buffer_height = 0;
  pixel_format back_buffer_format = FMT_UNKNOWN;
  uint32_t back_buffer_count = 0;
  uint32_t multisample_type = MULTISAMPLE_NONE;
  uint32_t multisample_quality = 0;
  uint32_t swap_effect = SWAPEFFECT_DISCARD;
  // Null means the focus window given to create_device.
  hwnd device_window = nullptr;
  bool windowed = true;
  bool enable_auto_depth_stencil = false;
  pixel_format auto_depth_stencil_format = FMT_UNKNOWN;
  uint32_t flags = 0;
  uint32_t full_screen_refresh_rate = 0;
  uint32_t presentation_interval = PRESENT_INTERVAL_DEFAULT;
};

struct gfx_display_mode {
  // In the test hooks a width of 0 marks the mode as not set.
  uint32_t width = 0, height = 0, refresh_rate = 0;
  pixel_format format = FMT_UNKNOWN;
};

struct gfx_adapter_identifier {
  // Fixed buffers that hold terminated strings, so a writer must bound its copy by the array size.
  char driver[512] = {};
  char description[512] = {};
  char device_name[32] = {};
  uint32_t vendor_id = 0, device_id = 0;
};

// The part of Direct3D's capability record that the system reads.
struct gfx_caps {
  uint32_t device_type = DEVTYPE_HAL;
  uint32_t raster_caps = 0;
  uint32_t texture_caps = 0;
  uint32_t texture_op_caps = 0;
  uint32_t max_texture_width = 0, max_texture_height = 0;
  uint32_t max_volume_extent = 0;
  uint32_t max_texture_blend_stages = 0;
  uint32_t max_simultaneous_textures = 0;
  uint32_t max_active_lights = 0;
  uint32_t max_user_clip_planes = 0;
  uint32_t max_vertex_index = 0;
  uint32_t max_streams = 0;
  uint32_t max_primitive_count = 0;
  float max_point_size = 0;
  uint32_t vertex_shader_version = 0;
  // Counted in registers of four floats each.
  uint32_t max_vertex_shader_const = 0;
  uint32_t pixel_shader_version = 0;
  uint32_t num_simultaneous_rts = 0;
  // Vertex blending: matrices one vertex may blend, and the highest palette
  // index of indexed blending (0: no indexed blending).
  uint32_t max_vertex_blend_matrices = 0;
  // The palette has one matrix more than this number.
  uint32_t max_vertex_blend_matrix_index = 0;
};

struct gfx_surface_desc {
  pixel_format format = FMT_UNKNOWN;
  uint32_t type = RTYPE_SURFACE;
  uint32_t usage = 0;
  uint32_t pool = POOL_DEFAULT;
  uint32_t multisample_type = MULTISAMPLE_NONE;
  uint32_t multisample_quality = 0;
  uint32_t width = 0, height = 0;
};

struct gfx_volume_desc {
  pixel_format format = FMT_UNKNOWN;
  uint32_t type = RTYPE_VOLUME;
  uint32_t usage = 0;
  uint32_t pool = POOL_DEFAULT;
  uint32_t width = 0, height = 0, depth = 0;
};

struct gfx_buffer_desc {
  uint32_t format = 0;  // FVF for vertex buffers, FMT_INDEX16/32 for index buffers
  uint32_t type = RTYPE_VERTEXBUFFER;
  uint32_t usage = 0;
  uint32_t pool = POOL_DEFAULT;
  // In bytes, not in vertices or indices.
  uint32_t size = 0;
};

struct gfx_locked_rect {
  // Bytes from one row to the next, which can exceed width times pixel size; step rows by this and
  // not by the width.
  int32_t pitch = 0;
  void* bits = nullptr;
};

struct gfx_box {
  // Right, bottom and back lie one past the last texel, so the width is right - left.
  uint32_t left = 0, top = 0, right = 0, bottom = 0, front = 0, back = 0;
};

struct gfx_locked_box {
  int32_t row_pitch = 0;
  // Texel rows of a volume start at bits + z * slice_pitch + y * row_pitch, both pitches in bytes.
  int32_t slice_pitch = 0;
  void* bits = nullptr;
};

// ARGB colour word from float channels in 0..1, as Direct3D packs them.
uint32_t gfx_color_argb(float r, float g, float b, float a);
// Float render states (fog start, point size...) travel as their bit pattern.
inline uint32_t gfx_float_bits(float f) { return std::bit_cast<uint32_t>(f); }
// Reverses gfx_float_bits exactly: 0x3F800000 is 1.0f. No number is converted, so an integer state
// read through this gives a meaningless float.
inline float gfx_bits_float(uint32_t u) { return std::bit_cast<float>(u); }

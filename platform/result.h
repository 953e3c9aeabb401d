/*
 * Defines status codes as signed 32-bit integers whose top bit marks failure, so a sign test is
 * enough to classify any of them. Each failure constant is written as its unsigned hexadecimal
 * pattern and passed through one conversion, all at compile time. Callers should classify with the
 * two predicates at the end instead of comparing with zero, because two non-zero codes here count
 * as success.
 */
#pragma once
// Result codes of the platform layer. Operations of the graphics, sound and
// file layers return a result: 0 for success, otherwise one of these codes,
// with the numeric values the system's log and tables know them by.
#include <cstdint>

using hresult = int32_t;

// The failure patterns exceed INT32_MAX, so they need an explicit cast that keeps the bits:
// 0x80004005 becomes -2147467259.
constexpr hresult make_result(uint32_t v) { return static_cast<hresult>(v); }

constexpr hresult S_OK = 0;
// Positive, so succeeded accepts it although it is not S_OK; a test for equality with S_OK would
// treat it as a failure.
constexpr hresult S_FALSE = 1;
constexpr hresult E_NOTIMPL = make_result(0x80004001u);
constexpr hresult E_NOINTERFACE = make_result(0x80004002u);
constexpr hresult E_POINTER = make_result(0x80004003u);
constexpr hresult E_FAIL = make_result(0x80004005u);
// The low half of the 0x8007 codes is a Win32 error number: here 5, then 14 and 87.
constexpr hresult E_ACCESSDENIED = make_result(0x80070005u);
constexpr hresult E_OUTOFMEMORY = make_result(0x8007000Eu);
constexpr hresult E_INVALIDARG = make_result(0x80070057u);

// Direct3D 9
constexpr hresult D3DERR_WRONGTEXTUREFORMAT = make_result(0x88760818u);
constexpr hresult D3DERR_UNSUPPORTEDCOLOROPERATION = make_result(0x88760819u);
constexpr hresult D3DERR_UNSUPPORTEDCOLORARG = make_result(0x8876081Au);
constexpr hresult D3DERR_UNSUPPORTEDALPHAOPERATION = make_result(0x8876081Bu);
constexpr hresult D3DERR_UNSUPPORTEDALPHAARG = make_result(0x8876081Cu);
constexpr hresult D3DERR_TOOMANYOPERATIONS = make_result(0x8876081Du);
constexpr hresult D3DERR_CONFLICTINGTEXTUREFILTER = make_result(0x8876081Eu);
constexpr hresult D3DERR_UNSUPPORTEDFACTORVALUE = make_result(0x8876081Fu);
constexpr hresult D3DERR_CONFLICTINGRENDERSTATE = make_result(0x88760822u);
constexpr hresult D3DERR_UNSUPPORTEDTEXTUREFILTER = make_result(0x88760823u);
constexpr hresult D3DERR_CONFLICTINGTEXTUREPALETTE = make_result(0x88760826u);
constexpr hresult D3DERR_DRIVERINTERNALERROR = make_result(0x88760827u);
constexpr hresult D3DERR_NOTFOUND = make_result(0x88760866u);
constexpr hresult D3DERR_MOREDATA = make_result(0x88760867u);
constexpr hresult D3DERR_DEVICELOST = make_result(0x88760868u);
constexpr hresult D3DERR_DEVICENOTRESET = make_result(0x88760869u);
constexpr hresult D3DERR_NOTAVAILABLE = make_result(0x8876086Au);
constexpr hresult D3DERR_OUTOFVIDEOMEMORY = make_result(0x8876017Cu);
constexpr hresult D3DERR_INVALIDDEVICE = make_result(0x8876086Bu);
constexpr hresult D3DERR_INVALIDCALL = make_result(0x8876086Cu);
constexpr hresult D3DERR_DRIVERINVALIDCALL = make_result(0x8876086Du);
constexpr hresult D3DERR_WASSTILLDRAWING = make_result(0x8876021Cu);
// The leading digit is 0 and not 8, so the top bit is clear and this code is a success like
// S_FALSE.
constexpr hresult D3DOK_NOAUTOGEN = make_result(0x0876086Fu);

// D3DX
constexpr hresult D3DXERR_CANNOTMODIFYINDEXBUFFER = make_result(0x88760B54u);
// The D3DX codes share the upper half 0x8876 with the Direct3D failures and are told apart by the
// low half alone, from 0x0B54 upward.
constexpr hresult D3DXERR_INVALIDMESH = make_result(0x88760B55u);
constexpr hresult D3DXERR_CANNOTATTRSORT = make_result(0x88760B56u);
constexpr hresult D3DXERR_SKINNINGNOTSUPPORTED = make_result(0x88760B57u);
constexpr hresult D3DXERR_TOOMANYINFLUENCES = make_result(0x88760B58u);
constexpr hresult D3DXERR_INVALIDDATA = make_result(0x88760B59u);
constexpr hresult D3DXERR_LOADEDMESHASNODATA = make_result(0x88760B5Au);
constexpr hresult D3DXERR_DUPLICATENAMEDFRAGMENT = make_result(0x88760B5Bu);

// DirectSound
constexpr hresult DSERR_ALLOCATED = make_result(0x8878000Au);
constexpr hresult DSERR_CONTROLUNAVAIL = make_result(0x8878001Eu);
// Not equal to D3DERR_INVALIDCALL (0x8876086C), so a check for one does not catch the other.
constexpr hresult DSERR_INVALIDCALL = make_result(0x88780032u);
constexpr hresult DSERR_PRIOLEVELNEEDED = make_result(0x88780046u);
constexpr hresult DSERR_BADFORMAT = make_result(0x88780064u);
constexpr hresult DSERR_NODRIVER = make_result(0x88780078u);
constexpr hresult DSERR_ALREADYINITIALIZED = make_result(0x88780082u);
constexpr hresult DSERR_BUFFERLOST = make_result(0x88780096u);
constexpr hresult DSERR_OTHERAPPHASPRIO = make_result(0x887800A0u);
constexpr hresult DSERR_UNINITIALIZED = make_result(0x887800AAu);

inline bool failed(hresult r) { return r < 0; }
inline bool succeeded(hresult r) { return r >= 0; }

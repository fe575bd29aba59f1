// The device's transforms, viewport, material, lights, render and texture-stage states and
// bound textures: what each change means for the backend.

#include "platform/d3d8/d3d8_device.h"

#include <bit>
#include <cstdio>

namespace plat::d3d8 {

namespace {

// What a render state change means for the backend.
uint32_t Render_State_Dirty(DWORD rs) {
  // The result is ORed into S.Dirty by SetRenderState, and only when the value really changed.
  // States that share a flag are refreshed together, so a new state belongs with the group whose
  // backend work it needs.
  switch (rs) {
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC: return DIRTY_DEPTH;
    case D3DRS_FILLMODE:
    case D3DRS_CULLMODE:
    case D3DRS_ZBIAS:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_DITHERENABLE: return DIRTY_RASTER;
    // These choose how vertices and pixels are computed, so they mark the program. Plain values
    // used by the same features, such as the alpha reference and the fog colour and range, have
    // flags of their own further down and leave the program alone.
    case D3DRS_SHADEMODE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE: return DIRTY_PROGRAM;
    case D3DRS_ALPHAREF: return DIRTY_ALPHAREF;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_BLENDOP: return DIRTY_BLEND;
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY: return DIRTY_FOGPARAM;
    // The global ambient colour is refreshed together with the lights.
    case D3DRS_AMBIENT: return DIRTY_LIGHTS;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK: return DIRTY_STENCIL;
    case D3DRS_TEXTUREFACTOR: return DIRTY_TFACTOR;
    // Other states mark nothing, but SetRenderState still stores them and GetRenderState returns
    // them.
    default: return 0;
  }
}

// The counterpart for texture stages: what a stage computes marks the program, and how its texture
// is sampled marks the samplers. Other states are stored by SetTextureStageState without marking
// anything.
uint32_t Stage_State_Dirty(DWORD t) {
  switch (t) {
    case D3DTSS_COLOROP:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAOP:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_TEXCOORDINDEX:
    case D3DTSS_TEXTURETRANSFORMFLAGS:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_RESULTARG: return DIRTY_PROGRAM;
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW:
    case D3DTSS_BORDERCOLOR:
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER:
    case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_MAXMIPLEVEL:
    case D3DTSS_MAXANISOTROPY: return DIRTY_SAMPLERS;
    default: return 0;
  }
}

// The light LightEnable creates when an index is switched on or off before SetLight has defined
// it: white, directional, shining along +z. The members not set here are zero.
D3DLIGHT8 Default_Light() {
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {1, 1, 1, 0};
  l.Direction = {0, 0, 1};
  return l;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Transforms, viewport, material, lights.

namespace {
// Accepts view, projection, the eight texture matrices and four world matrices. SetTransform and
// GetTransform share this test, so they agree on what is a valid state.
bool Valid_Transform(D3DTRANSFORMSTATETYPE t) {
  return t == D3DTS_VIEW || t == D3DTS_PROJECTION || (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) ||
         (t >= D3DTS_WORLD && t <= D3DTS_WORLD3);
}
}  // namespace

HRESULT DeviceImpl::SetTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* m) {
  // The text is built only while logging, as formatting sixteen floats on each call would be
  // wasted otherwise. A null matrix is logged with empty text and refused afterwards.
  if (Log) {
    char text[512] = "";
    if (m)
      std::snprintf(text, sizeof(text), "%g %g %g %g / %g %g %g %g / %g %g %g %g / %g %g %g %g", m->_11, m->_12, m->_13,
                    m->_14, m->_21, m->_22, m->_23, m->_24, m->_31, m->_32, m->_33, m->_34, m->_41, m->_42, m->_43,
                    m->_44);
    Rec("SetTransform", {t}, text);
  }
  if (!m || !Valid_Transform(t)) return D3DERR_INVALIDCALL;
  switch (t) {
    case D3DTS_WORLD: S.World = *m; S.Dirty |= DIRTY_XFORM; break;
    // A new view marks the lights as well as the transforms; world and projection changes mark the
    // transforms alone.
    case D3DTS_VIEW: S.View = *m; S.Dirty |= DIRTY_XFORM | DIRTY_LIGHTS; break;
    case D3DTS_PROJECTION: S.Proj = *m; S.Dirty |= DIRTY_XFORM; break;
    default:
      if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) {
        // The texture states are consecutive, so the difference is the index: D3DTS_TEXTURE0 + 2
        // goes to S.TexM[2].
        S.TexM[t - D3DTS_TEXTURE0] = *m;
        S.Dirty |= DIRTY_TEXMAT;
      }
      break;  // further world matrices (vertex blending) are kept by no one
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetTransform(D3DTRANSFORMSTATETYPE t, D3DMATRIX* m) {
  Rec("GetTransform", {t});
  if (!m || !Valid_Transform(t)) return D3DERR_INVALIDCALL;
  switch (t) {
    case D3DTS_WORLD: *m = S.World; break;
    case D3DTS_VIEW: *m = S.View; break;
    case D3DTS_PROJECTION: *m = S.Proj; break;
    // The world matrices beyond the first are accepted but not stored, so they read back as
    // identity whatever was set.
    default: *m = (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) ? S.TexM[t - D3DTS_TEXTURE0] : Identity_Matrix(); break;
  }
  return D3D_OK;
}

// Built from GetTransform and SetTransform, so validation, storage and dirty flags are theirs, and
// the calls inside also go through their own recording.
HRESULT DeviceImpl::MultiplyTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* m) {
  Rec("MultiplyTransform", {t});
  D3DMATRIX cur;
  if (!m || FAILED(GetTransform(t, &cur))) return D3DERR_INVALIDCALL;
  // The given matrix is the left operand and the current one the right. Matrix products do not
  // commute, so swapping them changes the result. It goes into a local first, because SetTransform
  // takes a pointer.
  const D3DMATRIX r = Multiply(*m, cur);
  return SetTransform(t, &r);
}

HRESULT DeviceImpl::SetViewport(const D3DVIEWPORT8* vp) {
  // The depth range is recorded as raw float bits, which keeps it exact: 1.0f appears as
  // 0x3F800000. A null viewport is recorded as zeros.
  Rec("SetViewport", {vp ? vp->X : 0u, vp ? vp->Y : 0u, vp ? vp->Width : 0u, vp ? vp->Height : 0u,
                      vp ? std::bit_cast<uint32_t>(vp->MinZ) : 0u, vp ? std::bit_cast<uint32_t>(vp->MaxZ) : 0u});
  // The viewport is measured against the current target, so one must be set before this call.
  if (!vp || !S.Target) return D3DERR_INVALIDCALL;
  // The rectangle must be non-empty and fit the target: on a 800 x 600 target, X 200 with width
  // 600 passes and width 601 fails. The depth tests are written as a negated range so that NaN is
  // refused too. MinZ above MaxZ is accepted.
  if (vp->Width == 0 || vp->Height == 0 || vp->X + vp->Width > S.Target->Width ||
      vp->Y + vp->Height > S.Target->Height || vp->X > S.Target->Width || vp->Y > S.Target->Height ||
      !(vp->MinZ >= 0.0f && vp->MinZ <= 1.0f) || !(vp->MaxZ >= 0.0f && vp->MaxZ <= 1.0f))
    return D3DERR_INVALIDCALL;
  S.Viewport = *vp;
  S.Dirty |= DIRTY_VIEWPORT;
  return D3D_OK;
}

HRESULT DeviceImpl::GetViewport(D3DVIEWPORT8* vp) {
  Rec("GetViewport", {});
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = S.Viewport;
  return D3D_OK;
}

HRESULT DeviceImpl::SetMaterial(const D3DMATERIAL8* m) {
  if (Log) {
    char text[512] = "";
    if (m)
      std::snprintf(text, sizeof(text), "D %g %g %g %g A %g %g %g %g S %g %g %g E %g %g %g P %g", m->Diffuse.r,
                    m->Diffuse.g, m->Diffuse.b, m->Diffuse.a, m->Ambient.r, m->Ambient.g, m->Ambient.b, m->Ambient.a,
                    m->Specular.r, m->Specular.g, m->Specular.b, m->Emissive.r, m->Emissive.g, m->Emissive.b, m->Power);
    Rec("SetMaterial", {}, text);
  }
  // The check comes after the logging block, so a refused null material still leaves a record.
  if (!m) return D3DERR_INVALIDCALL;
  S.Material = *m;
  S.Dirty |= DIRTY_MATERIAL;
  return D3D_OK;
}

HRESULT DeviceImpl::GetMaterial(D3DMATERIAL8* m) {
  Rec("GetMaterial", {});
  if (!m) return D3DERR_INVALIDCALL;
  *m = S.Material;
  return D3D_OK;
}

HRESULT DeviceImpl::SetLight(DWORD i, const D3DLIGHT8* l) {
  if (Log) {
    char text[512] = "";
    if (l)
      std::snprintf(text, sizeof(text), "type %u D %g %g %g P %g %g %g Dir %g %g %g R %g", unsigned(l->Type),
                    l->Diffuse.r, l->Diffuse.g, l->Diffuse.b, l->Position.x, l->Position.y, l->Position.z,
                    l->Direction.x, l->Direction.y, l->Direction.z, l->Range);
    Rec("SetLight", {i, l ? DWORD(l->Type) : 0u}, text);
  }
  if (!l || l->Type < D3DLIGHT_POINT || l->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  // Spot and directional lights need a direction, and a zero vector has none. Point lights ignore
  // it and pass.
  if (l->Type != D3DLIGHT_POINT && l->Direction.x == 0 && l->Direction.y == 0 && l->Direction.z == 0)
    return D3DERR_INVALIDCALL;
  // Range matters only for point and spot lights. The negated comparison refuses NaN as well as
  // negative values.
  if (l->Type != D3DLIGHT_DIRECTIONAL && !(l->Range >= 0.0f)) return D3DERR_INVALIDCALL;
  // Creates the slot if the index is new; for a known index only the light is replaced and its
  // enabled flag stays as it was.
  S.Lights[i].Light = *l;
  // Marks the program as well as the light values, even when the new light equals the old one.
  S.Dirty |= DIRTY_LIGHTS | DIRTY_PROGRAM;
  return D3D_OK;
}

HRESULT DeviceImpl::GetLight(DWORD i, D3DLIGHT8* l) {
  Rec("GetLight", {i});
  // Uses find and not the index operator, so that asking about an unknown light does not create
  // it.
  auto it = S.Lights.find(i);
  if (!l || it == S.Lights.end()) return D3DERR_INVALIDCALL;
  *l = it->second.Light;
  return D3D_OK;
}

HRESULT DeviceImpl::LightEnable(DWORD i, BOOL on) {
  Rec("LightEnable", {i, UINT(on)});
  auto it = S.Lights.find(i);
  // Switching an undefined light creates it with default values, even when it is switched off.
  // From then on GetLight and GetLightEnable succeed for this index.
  if (it == S.Lights.end()) {
    LightSlot slot;
    slot.Light = Default_Light();
    it = S.Lights.emplace(i, slot).first;
  }
  it->second.Enabled = on != FALSE;
  S.Dirty |= DIRTY_LIGHTS | DIRTY_PROGRAM;
  return D3D_OK;
}

HRESULT DeviceImpl::GetLightEnable(DWORD i, BOOL* on) {
  Rec("GetLightEnable", {i});
  auto it = S.Lights.find(i);
  if (!on || it == S.Lights.end()) return D3DERR_INVALIDCALL;
  *on = it->second.Enabled ? TRUE : FALSE;
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// States and textures.

HRESULT DeviceImpl::SetRenderState(D3DRENDERSTATETYPE st, DWORD v) {
  Rec("SetRenderState", {st, v});
  if (st >= D3D_RENDER_STATE_COUNT) return D3DERR_INVALIDCALL;
  // Setting the value a state already has marks nothing, so repeated calls cause no backend work.
  if (S.RS[st] != v) {
    S.RS[st] = v;
    S.Dirty |= Render_State_Dirty(st);
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetRenderState(D3DRENDERSTATETYPE st, DWORD* v) {
  Rec("GetRenderState", {st});
  if (!v || st >= D3D_RENDER_STATE_COUNT) return D3DERR_INVALIDCALL;
  *v = S.RS[st];
  return D3D_OK;
}

HRESULT DeviceImpl::GetTexture(DWORD stage, IDirect3DBaseTexture8** pp) {
  Rec("GetTexture", {stage});
  if (!pp || stage >= D3D_TEXTURE_STAGE_COUNT) return D3DERR_INVALIDCALL;
  *pp = S.Textures[stage];
  // The caller receives its own reference and must release it. An empty stage gives null and still
  // succeeds.
  if (*pp) (*pp)->AddRef();
  return D3D_OK;
}

HRESULT DeviceImpl::SetTexture(DWORD stage, IDirect3DBaseTexture8* tex) {
  TexCommon* tc = Tex_Of(tex);
  Rec("SetTexture", {stage, tc ? tc->Id : 0u});
  // Null is a valid argument and empties the stage; a non-null pointer for which Tex_Of finds no
  // texture is refused.
  if (stage >= D3D_TEXTURE_STAGE_COUNT || (tex && !tc)) return D3DERR_INVALIDCALL;
  IDirect3DBaseTexture8* old = S.Textures[stage];
  if (old == tex) return D3D_OK;
  // Both types are read before the slot changes, while the stage still holds its reference to the
  // old texture. Type 0 stands for an empty stage.
  const D3DRESOURCETYPE old_type = old ? old->GetType() : D3DRESOURCETYPE(0);
  const D3DRESOURCETYPE new_type = tex ? tex->GetType() : D3DRESOURCETYPE(0);
  Set_Ref(S.Textures[stage], tex);
  S.Dirty |= DIRTY_TEXTURES | DIRTY_SAMPLERS;
  // The program is marked only when the kind of texture changes. Replacing one 2D texture by
  // another leaves it alone; going from 2D to cube, or between empty and bound, marks it.
  if (old_type != new_type) S.Dirty |= DIRTY_PROGRAM;
  return D3D_OK;
}

HRESULT DeviceImpl::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD* v) {
  Rec("GetTextureStageState", {stage, t});
  if (!v || stage >= D3D_TEXTURE_STAGE_COUNT || t >= D3D_STAGE_STATE_COUNT) return D3DERR_INVALIDCALL;
  *v = S.TSS[stage][t];
  return D3D_OK;
}

HRESULT DeviceImpl::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD v) {
  Rec("SetTextureStageState", {stage, t, v});
  if (stage >= D3D_TEXTURE_STAGE_COUNT || t >= D3D_STAGE_STATE_COUNT) return D3DERR_INVALIDCALL;
  // As with render states, only a real change marks anything.
  if (S.TSS[stage][t] != v) {
    S.TSS[stage][t] = v;
    S.Dirty |= Stage_State_Dirty(t);
  }
  return D3D_OK;
}

HRESULT DeviceImpl::ValidateDevice(DWORD* passes) {
  Rec("ValidateDevice", {});
  // The current state is not examined: the answer is one pass for any combination.
  if (!passes) return D3DERR_INVALIDCALL;
  *passes = 1;
  return D3D_OK;
}

}  // namespace plat::d3d8

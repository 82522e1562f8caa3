#pragma once
// Canvas: the root of a screen-space UI tree, drawn over the 3D scene. Canvases draw in order of
// their sorting order (higher on top) and the topmost one gets pointer input first. A canvas is
// laid out in canvas units at its reference resolution and scaled to the screen, blending the
// width and height ratios (0 = match width, 1 = match height) as a canvas scaler does.
//
// CanvasGroup: multiplies the alpha of everything below it; alpha 0 hides drawing but clicks still
// arrive. interactable=false stops its buttons, sliders and fields; blocksRaycasts=false lets
// pointers pass through to what lies beneath.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace ls {

class Canvas final : public Component {
public:
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }

    Vec2 referenceResolution() const { return referenceResolution_; }
    // A non-positive component is ignored (the reference stays as it was).
    void setReferenceResolution(Vec2 r);
    float matchWidthOrHeight() const { return match_; }
    void setMatchWidthOrHeight(float m) { match_ = clamp01(m); }
    // Scale by the screen's shorter side against the reference's shorter side, whatever the
    // orientation: a portrait phone gets the same size of text as a landscape one. Overrides the
    // width-or-height blend.
    bool matchShorterSide() const { return shorterSide_; }
    void setMatchShorterSide(bool on) { shorterSide_ = on; }
    // With false, one canvas unit is one screen pixel.
    bool scaleWithScreenSize() const { return scaleWithScreen_; }
    void setScaleWithScreenSize(bool on) { scaleWithScreen_ = on; }

    // Screen pixels per canvas unit for the current screen size.
    float scaleFactor() const;
    // The canvas's size in canvas units (the screen divided by the scale factor).
    Vec2 size() const;

    void awake() override;
    std::string_view typeName() const override { return "Canvas"; }

private:
    int sortingOrder_ = 0;
    Vec2 referenceResolution_{1280, 720};
    float match_ = 0.5f;
    bool shorterSide_ = false;
    bool scaleWithScreen_ = true;
};

class CanvasGroup final : public Component {
public:
    float alpha() const { return alpha_; }
    // Clamped to 0..1.
    void setAlpha(float a) { alpha_ = clamp01(a); }
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void setBlocksRaycasts(bool on) { blocksRaycasts_ = on; }
    // With true, the groups above this one no longer apply below it.
    bool ignoreParentGroups() const { return ignoreParent_; }
    void setIgnoreParentGroups(bool on) { ignoreParent_ = on; }

    std::string_view typeName() const override { return "CanvasGroup"; }

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParent_ = false;
};

}  // namespace ls

#include "promo/cross_promo.h"

namespace lodestone {

// Nothing is ever ready until the promotion feeds are in the build.
void CrossPromo::showTruminAds() {}

}  // namespace lodestone

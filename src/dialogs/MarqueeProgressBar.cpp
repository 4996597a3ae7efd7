// TMarqueeProgressBar: marquee style and its switch.
#include "dialogs/MarqueeProgressBar.h"

#include <commctrl.h>

namespace dialogs {

// The bar is created with the marquee style, but it animates only once SetMarquee(true) sends
// PBM_SETMARQUEE with the stored delay.
TMarqueeProgressBar::TMarqueeProgressBar(tk::TComponent* AOwner, tk::TWinControl* AParent)
    : tk::TProgressBar(AOwner, AParent, PBS_MARQUEE) {}

void TMarqueeProgressBar::SetMarquee(bool value) {
  FMarquee = value;
  ::SendMessageW(Handle(), PBM_SETMARQUEE, value ? 1 : 0, FMarqueeUpdateDelay);
}

}  // namespace dialogs

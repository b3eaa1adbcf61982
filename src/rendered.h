// rendered: the render cache of shconst. Text a renderer wrote for one pool
// index is kept per form in the model's arena (ClassFile::rendered), so
// that a constant named again is one copy.
#ifndef VORPEX_RENDERED_H
#define VORPEX_RENDERED_H

#include "listing.h"
#include "output.h"
#include "vorpex.h"

#include <cstdint>

// Writes the text render writes for (form, index), rendering it once per
// model: later calls copy the text kept from the first. The text may only
// depend on the model, the index and the option word.
void rememberRendered(Listing *lc, ClassFile *cf, RenderForm form,
                      uint32_t index, const char *start, uint32_t resets);
template <typename Render>
inline void showRendered(Listing *lc, ClassFile *cf, RenderForm form,
                         uint32_t index, Render render) {
  if (cf == nullptr) {
    render();
    return;
  }
  RenderedText *const *chunks = cf->rendered[form];
  if (chunks != nullptr && index < cf->constant_pool_count &&
      cf->rendered_options == lc->options) {
    const RenderedText *chunk = chunks[index >> RENDER_CHUNK_BITS];
    if (chunk != nullptr) {
      const RenderedText &t = chunk[index & (RENDER_CHUNK - 1)];
      if (t.text != nullptr) {
        out_bytes(&lc->out, t.text, t.length);
        return;
      }
    }
  }
  const char *start = lc->out.next;
  uint32_t resets = lc->out.resets;
  render();
  rememberRendered(lc, cf, form, index, start, resets);
}
#endif

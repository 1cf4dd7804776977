// Render-target snapshots and whole-texture sprites.
#include "ExtRenderTexture.h"
#include "ExtTexture2D.h"
#include "StellkitTest.h"
#include "engine/Log.h"

namespace {

using ExtRenderTextureTest = stellkittest::StellkitTest;

TEST_F(ExtRenderTextureTest, SnapshotCopiesPixelsAndRestoresTheTarget) {
  // other is the active target before each snapshot and must be active again afterwards, although
  // the pixels come from source.
  engine::RenderTexture other(2, 2), source(3, 2);
  source.Clear(engine::Color(1, 0, 0, 1));
  // Row 1 times width 3 plus column 2 is pixel 5; at four bytes a pixel it starts at byte 20, and
  // its green byte is 21.
  source.colorBuffer()[(1 * 3 + 2) * 4 + 1] = 255;  // pixel (2, 1) gets green as well
  source.MarkDrawn();
  engine::RenderTexture::SetActive(&other);

  // Compression shows up as a request flag only: the pixels read back are exact either way.
  for (bool compress : {true, false}) {
    auto tex = Stellkit::ExtRenderTexture::ToTexture2D(&source, compress);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width, 3);
    EXPECT_EQ(tex->height, 2);
    EXPECT_TRUE(tex->mipmap);
    EXPECT_EQ(tex->isCompressRequested(), compress);
    EXPECT_EQ(tex->GetPixel(0, 0), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(tex->GetPixel(2, 1), engine::Color(1, 1, 0, 1));
    EXPECT_EQ(engine::RenderTexture::active(), &other);
  }
  // other is a local, so leaving it active would keep a pointer to a dead target.
  engine::RenderTexture::SetActive(nullptr);

  engine::LogCapture log;
  EXPECT_EQ(Stellkit::ExtRenderTexture::ToTexture2D(nullptr), nullptr);
  EXPECT_TRUE(log.Contains("ExtRenderTexture.ToTexture2D:null"));
}

TEST_F(ExtRenderTextureTest, SpriteCoversTheWholeTexture) {
  engine::Texture2D tex(8, 4);
  auto sprite = Stellkit::ExtTexture2D::ToSprite(&tex);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->texture.get(), &tex);
  // The rectangle is in pixels, while the pivot below is a fraction of it, so 0.5, 0.5 is the
  // centre.
  EXPECT_EQ(sprite->rect(), engine::Rect(0, 0, 8, 4));
  EXPECT_EQ(sprite->pivot, glm::vec2(0.5f, 0.5f));
  EXPECT_EQ(sprite->pixelsPerUnit, 100.0f);
}

}  // namespace

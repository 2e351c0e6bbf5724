/*
 * Holds pictures as arrays of 32-bit premultiplied pixels, decodes them from memory and writes
 * them as PNG through WIC. Copies of a Bitmap share one reference-counted NativeBitmap, so fill()
 * and setScale() on one show in the others; clone() gives separate pixels. decode() premultiplies
 * what it reads, while pixel() and writePng() take that off again where straight alpha is wanted.
 * A Bitmap may hold no NativeBitmap, as after being moved from, and then reports size 0 and scale
 * 1.
 */
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "skinkit/bitmap.h"
#include "skinkit/win32/native_bitmap.h"

using Microsoft::WRL::ComPtr;

namespace skinkit {
namespace {

// WIC's factory for this thread; COM is started on the window thread before the first picture.
ComPtr<IWICImagingFactory> imagingFactory() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ComPtr<IWICImagingFactory> factory;
  // The result is not looked at here: on failure the factory stays null, which decode() and
  // writePng() both test.
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
  return factory;
}

// Adding 127 rounds to the nearest value: a channel of 200 at alpha 128 gives (25600 + 127) / 255
// = 100. Alpha 255 leaves channels unchanged and alpha 0 makes the whole pixel 0.
std::uint32_t premultiply(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

}  // namespace

Bitmap::Bitmap(int width, int height) : native_(new NativeBitmap) {
  // Sizes below 1 become 1, so a picture made here has at least one pixel. Its pixels start as 0,
  // fully transparent.
  native_->pixelWidth = std::max(width, 1);
  native_->pixelHeight = std::max(height, 1);
  native_->pixels.assign(static_cast<std::size_t>(native_->pixelWidth) * native_->pixelHeight, 0);
}

// Takes the size in units: 100 by 50 at scale 1.5 makes 150 by 75 pixels.
Bitmap::Bitmap(int width, int height, double scale)
    : Bitmap(toPixels(std::max(width, 1), scale), toPixels(std::max(height, 1), scale)) {
  setScale(scale);
}

// Takes over the caller's reference without counting another one.
Bitmap::Bitmap(NativeBitmap* adopted) : native_(adopted) {}

Bitmap::Bitmap(const Bitmap& other) : native_(other.native_) {
  if (native_) native_->refs.fetch_add(1);
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  // The temporary adds a reference, the move assignment swaps it in, and the temporary then
  // releases the old picture.
  if (this != &other) *this = Bitmap(other);
  return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept : native_(std::exchange(other.native_, nullptr)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  // After the swap `other` holds the former picture and releases it when it is destroyed itself.
  std::swap(native_, other.native_);
  return *this;
}

Bitmap::~Bitmap() {
  // fetch_sub returns the count before the subtraction, so 1 means this was the last holder.
  if (native_ && native_->refs.fetch_sub(1) == 1) delete native_;
}

Bitmap Bitmap::decode(std::string_view bytes, std::optional<Argb> mask) {
  ComPtr<IWICImagingFactory> factory = imagingFactory();
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  // Each step needs the object made by the one before, so the first failure ends the chain. The
  // stream reads from `bytes` without copying, so they must stay valid until CopyPixels is done.
  // Only the first frame is used.
  if (!factory || bytes.empty() || FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                          static_cast<DWORD>(bytes.size()))) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)))
    return {};
  UINT width = 0, height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return {};
  Bitmap bitmap(static_cast<int>(width), static_cast<int>(height));
  auto& pixels = bitmap.native_->pixels;
  if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size() * 4),
                                   reinterpret_cast<BYTE*>(pixels.data()))))
    return {};
  // Straight alpha in, premultiplied out; the colour key clears its pixels.
  for (std::uint32_t& p : pixels) {
    std::uint32_t a = p >> 24;
    // The key is compared with the straight colour, before premultiplying, and both alphas are
    // ignored: a mask of 0xFFFF00FF also clears 0x80FF00FF.
    if (mask && (*mask & 0xFFFFFF) == (p & 0xFFFFFF)) a = 0;
    p = premultiply(a, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  return bitmap;
}

int Bitmap::pixelWidth() const { return native_ ? native_->pixelWidth : 0; }
int Bitmap::pixelHeight() const { return native_ ? native_->pixelHeight : 0; }
int Bitmap::width() const { return static_cast<int>(std::lround(pixelWidth() / scale())); }
int Bitmap::height() const { return static_cast<int>(std::lround(pixelHeight() / scale())); }
double Bitmap::scale() const { return native_ ? native_->scale : 1; }

void Bitmap::setScale(double scale) {
  // Zero and negative scales are ignored, because width() and height() divide by this value.
  if (native_ && scale > 0) native_->scale = scale;
}

Bitmap Bitmap::clone() const {
  if (!native_) return {};
  auto* copy = new NativeBitmap;
  copy->pixelWidth = native_->pixelWidth;
  copy->pixelHeight = native_->pixelHeight;
  copy->scale = native_->scale;
  copy->pixels = native_->pixels;
  return Bitmap(copy);
}

// Coordinates are pixels, not units, and outside the picture the answer is 0. Undoing the
// premultiplication loses a little: 200 at alpha 128 is stored as 100 and comes back as (25500 +
// 64) / 128 = 199. The limit of 255 catches a stored channel larger than its alpha.
Argb Bitmap::pixel(int x, int y) const {
  if (!native_ || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return 0;
  std::uint32_t p = native_->pixels[static_cast<std::size_t>(y) * native_->pixelWidth + x];
  std::uint32_t a = p >> 24;
  if (a == 0) return 0;
  auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

// Replaces the pixels, alpha included, rather than blending over them.
void Bitmap::fill(Argb color) {
  if (!native_) return;
  std::fill(native_->pixels.begin(), native_->pixels.end(),
            premultiply(color >> 24, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
}

bool Bitmap::writePng(const std::string& path) const {
  if (!native_) return false;
  ComPtr<IWICImagingFactory> factory = imagingFactory();
  // With -1 as the length the count includes the terminating null; a failed conversion gives 0,
  // and the string then holds a single null.
  int wideLength = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  std::wstring widePath(static_cast<std::size_t>(std::max(wideLength, 1)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, widePath.data(), wideLength);
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  if (!factory || FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromFilename(widePath.c_str(), GENERIC_WRITE)) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)))
    return false;
  const UINT width = static_cast<UINT>(native_->pixelWidth), height = static_cast<UINT>(native_->pixelHeight);
  // SetPixelFormat writes back the format the encoder will really take, so the value has to be
  // looked at again after the call.
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppPBGRA;
  if (FAILED(frame->SetSize(width, height)) || FAILED(frame->SetPixelFormat(&format))) return false;
  // Works on a copy: pixel() still reads the original, and other holders of the picture must not
  // see it change.
  std::vector<std::uint32_t> rows = native_->pixels;
  // PNG keeps straight alpha: take the premultiplication off when the encoder wants it so.
  if (format == GUID_WICPixelFormat32bppBGRA) {
    // The index is split into column and row: with width 5, index 7 is x 2, y 1.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = pixel(static_cast<int>(i % width), static_cast<int>(i / width));
  }
  // The frame has to be committed before the encoder that contains it.
  return SUCCEEDED(frame->WritePixels(height, width * 4, static_cast<UINT>(rows.size() * 4),
                                      reinterpret_cast<BYTE*>(rows.data()))) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

}  // namespace skinkit

/*
 * Unpacks one complete Brotli stream held in memory, 16 KiB at a time, and checks the growing
 * result against the limit after each chunk, so oversized data is given up early.
 */
#include "shell/support/brotli.h"

#include <brotli/decode.h>

#include <memory>

namespace velkaris::shell {

Result<std::string> brotli_decompress(std::string_view compressed, std::size_t max_size) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return make_error("cannot create a Brotli decoder");
  std::string out;
  std::size_t available_in = compressed.size();
  auto next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  char buffer[16384];
  for (;;) {
    std::size_t available_out = sizeof buffer;
    auto next_out = reinterpret_cast<std::uint8_t*>(buffer);
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // `available_out` now counts the unused end of the buffer, so the difference is what this
    // round wrote.
    out.append(buffer, sizeof buffer - available_out);
    if (out.size() > max_size) return make_error("Brotli data expands beyond the size limit");
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return make_error("Brotli data is followed by trailing bytes");
        return out;
      // The decoder has moved `next_in` and `available_in` on, so the next round resumes there
      // with an empty buffer.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // All input was offered at the start, so a wish for more means the stream is cut short;
        // empty input ends here too.
        return make_error("Brotli data is truncated");
      case BROTLI_DECODER_RESULT_ERROR:
        return make_error(std::string("Brotli data is corrupt: ") +
                          BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
  }
}

}  // namespace velkaris::shell

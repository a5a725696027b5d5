#include <brotli/decode.h>

struct BrotliDecoderStateStruct {
  int unused = 0;
};

extern "C" {

BrotliDecoderState* BrotliDecoderCreateInstance(brotli_alloc_func, brotli_free_func, void*) {
  return new BrotliDecoderState;
}
void BrotliDecoderDestroyInstance(BrotliDecoderState* state) { delete state; }
BrotliDecoderResult BrotliDecoderDecompressStream(BrotliDecoderState*, size_t*, const uint8_t**,
                                                  size_t*, uint8_t**, size_t*) {
  return BROTLI_DECODER_RESULT_ERROR;
}
BrotliDecoderErrorCode BrotliDecoderGetErrorCode(const BrotliDecoderState*) { return -1; }
const char* BrotliDecoderErrorString(BrotliDecoderErrorCode) {
  return "no Brotli decoder in this build";
}

}  // extern "C"

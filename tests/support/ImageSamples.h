#pragma once
// Small images for the tests, the same bytes every time.
#include <QByteArray>

namespace ImageSamples {

// A PNG of width x height whose pixels follow seed: two seeds, two different images.
QByteArray Png(int width, int height, int seed = 1);
QByteArray Jpeg(int width, int height, int seed = 1);
// A 1 x 1 GIF (Qt writes no GIF, so it is given byte for byte).
QByteArray Gif();
// A PNG whose image data is damaged halfway: the header still says PNG.
QByteArray DamagedPng();
// A small PNG whose header claims width x height.
QByteArray PngClaiming(int width, int height);
// A PNG that decodes, padded after its end to megabytes in size.
QByteArray PaddedPng(int megabytes);

}  // namespace ImageSamples

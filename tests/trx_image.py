"""The images the Python tests sweep: a header that names a product, then
nothing, up to the size asked for."""
import os


def write_image(path, product_id, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    header = bytearray(64)
    header[0:4] = b"\x27\x05\x19\x56"
    header[36:36 + len(product_id)] = product_id.encode()
    with open(path, "wb") as image:
        image.write(header)
        image.truncate(size)

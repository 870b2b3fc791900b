// SPDX-License-Identifier: MIT
// The picture through WebGL: the 320x200 frame (RGBA, from the module)
// uploaded as a texture and enlarged on the GPU with the same look as the
// window build's sharp scaler: every pixel of the frame a block of one
// colour, and only where an edge between two falls inside a pixel of the
// screen is that one pixel a blend of the two. Nothing per screen pixel is
// done on the processor. Where there is no WebGL the page draws with the
// 2D canvas instead (the module's scaler).
//
// Even where the browser draws WebGL on the processor (SwiftShader under
// Xvfb) it costs less than the module's scaler and the 2D canvas
// (tools/bench-web).
//
//   SkylanceGL.create(canvas) -> null, or { draw(bytes, tw, th, x, y, w, h) }:
//     bytes: tw x th RGBA (the 320x200 frame, or a picture already at its
//     shown size, drawn pixel for pixel); (x, y, w, h): the picture's place
//     in the canvas, in device pixels; the rest of the canvas is black.
'use strict';

(function () {
  const kWidth = 320;
  const kHeight = 200;

  const kVertex = `
    attribute vec2 corner;  // 0..1
    uniform vec4 place;     // x, y, w, h of the picture, in clip space
    uniform vec2 size;      // the texture's size in pixels
    varying vec2 at;        // where in the frame, in its pixels
    void main() {
      at = corner * size;
      gl_Position = vec4(place.x + corner.x * place.z, place.y - corner.y * place.w, 0.0, 1.0);
    }`;
  // Sharp enlargement: inside a frame pixel its colour; within half a
  // screen pixel of its edge, the linear blend with the next one.
  const kFragment = `
    precision highp float;
    uniform sampler2D frame;
    uniform vec2 scale;  // screen pixels per frame pixel
    uniform vec2 size;
    varying vec2 at;
    void main() {
      vec2 cell = floor(at);
      vec2 off = fract(at) - 0.5;
      vec2 edge = 0.5 - 0.5 / scale;
      vec2 f = (off - clamp(off, -edge, edge)) * scale + 0.5;
      gl_FragColor = texture2D(frame, (cell + f) / size);
    }`;

  function compile(gl, type, source) {
    const s = gl.createShader(type);
    gl.shaderSource(s, source);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
    return s;
  }

  function create(canvas) {
    let gl = null;
    try {
      gl = canvas.getContext('webgl', { alpha: false, antialias: false, depth: false, stencil: false,
                                        preserveDrawingBuffer: true, powerPreference: 'low-power' });
    } catch (e) {
      gl = null;
    }
    if (!gl) return null;
    try {
      const program = gl.createProgram();
      gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, kVertex));
      gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, kFragment));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
      gl.useProgram(program);
      const buffer = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
      const corner = gl.getAttribLocation(program, 'corner');
      gl.enableVertexAttribArray(corner);
      gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
      const texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      let texW = 0;
      let texH = 0;
      const place = gl.getUniformLocation(program, 'place');
      const scale = gl.getUniformLocation(program, 'scale');
      const size = gl.getUniformLocation(program, 'size');
      gl.uniform1i(gl.getUniformLocation(program, 'frame'), 0);
      gl.clearColor(0, 0, 0, 1);
      return {
        draw(bytes, tw, th, x, y, w, h) {
          const cw = canvas.width;
          const ch = canvas.height;
          gl.viewport(0, 0, cw, ch);
          gl.clear(gl.COLOR_BUFFER_BIT);
          if (tw !== texW || th !== texH) {
            texW = tw;
            texH = th;
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, tw, th, 0, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
          } else {
            gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, tw, th, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
          }
          gl.uniform4f(place, (2 * x) / cw - 1, 1 - (2 * y) / ch, (2 * w) / cw, (2 * h) / ch);
          gl.uniform2f(scale, w / tw, h / th);
          gl.uniform2f(size, tw, th);
          gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
        },
      };
    } catch (e) {
      console.warn('skylance: no WebGL picture, the 2D canvas draws it:', e.message);
      return null;
    }
  }

  window.SkylanceGL = { create, width: kWidth, height: kHeight };
})();

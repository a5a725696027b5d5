// Frame timing shared by the scenes: each scene calls vlksScene(drawFrame) with a function that
// draws one frame. After a warm-up the page reports "start", then records the interval between
// consecutive animation frames for the measured window and reports the result; the runner reads
// the CPU time of the program's processes when each report arrives.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const warmupMs = Number(params.get('warmup') || 3000);
  const measureMs = Number(params.get('measure') || 10000);
  const scene = document.documentElement.dataset.scene;

  function post(body) {
    return fetch('/report', {method: 'POST', body: JSON.stringify(Object.assign({scene}, body))});
  }

  function percentile(sorted, p) {
    if (!sorted.length) return null;
    const index = Math.min(sorted.length - 1, Math.floor((sorted.length - 1) * p));
    return sorted[index];
  }

  window.vlksScene = function (drawFrame, describe) {
    let phase = 'warmup';
    let phaseStart = null;
    let last = null;
    const intervals = [];
    function frame(now) {
      drawFrame(now);
      if (phaseStart === null) phaseStart = now;
      if (phase === 'warmup' && now - phaseStart >= warmupMs) {
        phase = 'measure';
        phaseStart = now;
        last = now;
        post({phase: 'start'});
      } else if (phase === 'measure') {
        intervals.push(now - last);
        last = now;
        if (now - phaseStart >= measureMs) {
          phase = 'done';
          const seconds = (now - phaseStart) / 1000;
          const sorted = intervals.slice().sort((a, b) => a - b);
          post(Object.assign({
            phase: 'result', frames: intervals.length, seconds,
            fps: intervals.length / seconds,
            p50: percentile(sorted, 0.5), p95: percentile(sorted, 0.95),
            p99: percentile(sorted, 0.99), max: sorted[sorted.length - 1],
            width: innerWidth, height: innerHeight,
          }, describe ? describe() : {}));
        }
      }
      requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
  };

  // A sprite drawn on the main thread (a canvas), the same for every scene.
  window.vlksSpriteCanvas = function (size) {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = size;
    const g = canvas.getContext('2d');
    const gradient = g.createRadialGradient(size * 0.35, size * 0.35, 2, size / 2, size / 2, size / 2);
    gradient.addColorStop(0, '#ffe9a8');
    gradient.addColorStop(0.6, '#e0892b');
    gradient.addColorStop(1, 'rgba(120,40,10,0)');
    g.fillStyle = gradient;
    g.beginPath();
    g.arc(size / 2, size / 2, size / 2, 0, Math.PI * 2);
    g.fill();
    return canvas;
  };

  // A fixed sequence, so that every program draws the same positions.
  window.vlksRandom = (function () {
    let seed = 12345;
    return function () {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      return seed / 0x7fffffff;
    };
  })();
})();

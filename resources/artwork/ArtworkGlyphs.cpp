/*
 * Draws the flat icon glyphs with QPainter, each in a 24-unit design box stretched onto a caller's
 * rectangle. Almost every glyph runs its drawing through InBox, which saves the painter, lets
 * BeginGlyph move and scale the coordinates onto the box, draws, and restores. Composite glyphs
 * such as AddCamera, DirectionPad and Play call other glyphs with smaller boxes, and Turn rotates
 * directional shapes about the design centre. Canvas makes the images they paint into, sized by a
 * scale shared across the module and set with SetCanvasScale. Letters alone draws text in the
 * caller's own coordinates.
 */
#include "ArtworkGlyphs.h"

#include <QPainterPath>
#include <cmath>

namespace art {

namespace {
// Shared by every later Canvas call; images made before a change keep their old size and ratio.
int canvasScale = 1;
}  // namespace

// Values below 1 become 1, so SetCanvasScale(0) or a negative scale still gives Canvas a non-empty
// image.
void SetCanvasScale(int scale) { canvasScale = scale < 1 ? 1 : scale; }
int CanvasScale() { return canvasScale; }

QImage Canvas(int w, int h, const QColor& fill) {
  // At scale 2, Canvas(32, 16) holds 64 × 32 pixels, and the device-pixel ratio of 2 lets painters
  // still address it as 32 × 16.
  QImage image(w * canvasScale, h * canvasScale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(canvasScale);
  image.fill(fill);
  return image;
}

// Composes onto whatever transform the painter already has and does not save it, so callers other
// than InBox must save and restore around it; a 48 × 48 box scales by 2, putting design point (12,
// 12) at 24, 24 from the box's corner, while a non-square box stretches unevenly.
void BeginGlyph(QPainter& p, const QRectF& box) {
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  p.scale(box.width() / 24.0, box.height() / 24.0);
}

// The width is in design units, so it scales with the box; round caps reach half a width past each
// end point.
QPen GlyphPen(const QColor& color, double width) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

namespace {
// Runs `draw` with the design box set up and the painter restored afterwards.
template <class Draw>
void InBox(QPainter& p, const QRectF& box, Draw draw) {
  // Glyphs set pen, brush and transform without resetting them, so the save and restore keep those
  // from reaching the caller's next drawing.
  p.save();
  BeginGlyph(p, box);
  draw();
  p.restore();
}
}  // namespace

void Cross(QPainter& p, const QRectF& box, const QColor& color, double width) {
  InBox(p, box, [&] {
    p.setPen(GlyphPen(color, width));
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
  });
}

void Minus(QPainter& p, const QRectF& box, const QColor& color) {
  InBox(p, box, [&] {
    p.setPen(GlyphPen(color, 2.2));
    p.drawLine(QPointF(6, 12), QPointF(18, 12));
  });
}

void Check(QPainter& p, const QRectF& box, const QColor& color, double width) {
  InBox(p, box, [&] {
    p.setPen(GlyphPen(color, width));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(QPointF(5, 12.5));
    path.lineTo(10, 17.5);
    path.lineTo(19, 7);
    p.drawPath(path);
  });
}

void Gear(QPainter& p, const QRectF& box, const QColor& color) {
  InBox(p, box, [&] {
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
      // Eight teeth at 45° steps with centres 8.2 out and radius 2.4 reach 10.6 from the centre,
      // past the body's 7.5, so each shows as a bump.
      const double a = i * M_PI / 4;
      const QPointF c(12 + 8.2 * std::cos(a), 12 + 8.2 * std::sin(a));
      teeth.addEllipse(c, 2.4, 2.4);
    }
    QPainterPath body;
    body.addEllipse(QPointF(12, 12), 7.5, 7.5);
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 12), 3.0, 3.0);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The hole is subtracted after the union, so it cuts through the body wherever teeth overlap
    // it.
    p.drawPath(body.united(teeth).subtracted(hole));
  });
}

void Camera(QPainter& p, const QRectF& box, const QColor& color) {
  InBox(p, box, [&] {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(2.5, 7, 19, 13), 2.5, 2.5);
    shape.addRect(QRectF(8, 4.5, 8, 3.5));
    QPainterPath lens;
    lens.addEllipse(QPointF(12, 13.5), 4.2, 4.2);
    QPainterPath pupil;
    pupil.addEllipse(QPointF(12, 13.5), 2.0, 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // simplified merges the overlapping body and top hump into one outline before the lens is cut
    // out; adding the pupil back leaves a ring with a dot.
    p.drawPath(shape.simplified().subtracted(lens).united(pupil));
  });
}

void AddCamera(QPainter& p, const QRectF& box, const QColor& color) {
  // The camera takes 80% of the box, moved down by 12% of its height, which leaves the top-right
  // corner free for the plus centred at (19.5, 5.5).
  Camera(p, QRectF(box.left(), box.top() + box.height() * 0.12, box.width() * 0.8, box.height() * 0.8), color);
  InBox(p, box, [&] {
    p.setPen(GlyphPen(color, 2.2));
    p.drawLine(QPointF(19.5, 1.5), QPointF(19.5, 9.5));
    p.drawLine(QPointF(15.5, 5.5), QPointF(23.5, 5.5));
  });
}

void Network(QPainter& p, const QRectF& box, const QColor& color) {
  InBox(p, box, [&] {
    p.setPen(GlyphPen(color, 1.8));
    p.drawLine(QPointF(12, 9), QPointF(12, 13));
    p.drawLine(QPointF(5, 13), QPointF(19, 13));
    p.drawLine(QPointF(5, 13), QPointF(5, 16));
    p.drawLine(QPointF(19, 13), QPointF(19, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(8, 2.5, 8, 6.5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(1, 16, 8, 6.5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(15, 16, 8, 6.5), 1.2, 1.2);
  });
}

void Speaker(QPainter& p, const QRectF& box, const QColor& color, bool sounding) {
  InBox(p, box, [&] {
    QPainterPath cone(QPointF(3, 9));
    cone.lineTo(7, 9);
    cone.lineTo(12, 4.5);
    cone.lineTo(12, 19.5);
    cone.lineTo(7, 15);
    cone.lineTo(3, 15);
    cone.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(cone);
    p.setBrush(Qt::NoBrush);
    p.setPen(GlyphPen(color, 2.0));
    if (sounding) {
      // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock, so a
      // start of −50° with a span of 100° gives arcs facing right.
      p.drawArc(QRectF(10, 8, 8, 8), -50 * 16, 100 * 16);
      p.drawArc(QRectF(9, 4, 13, 16), -50 * 16, 100 * 16);
    } else {
      p.drawLine(QPointF(15, 9), QPointF(21, 15));
      p.drawLine(QPointF(21, 9), QPointF(15, 15));
    }
  });
}

void Microphone(QPainter& p, const QRectF& box, const QColor& color, bool live) {
  InBox(p, box, [&] {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(8.5, 2.5, 7, 12), 3.5, 3.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(GlyphPen(color, 2.0));
    // Starting at 180° and sweeping 180° counter-clockwise draws the lower half, a cradle under
    // the capsule.
    p.drawArc(QRectF(5, 6, 14, 12), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 18), QPointF(12, 21.5));
    p.drawLine(QPointF(8, 21.5), QPointF(16, 21.5));
    if (!live) {
      p.setPen(GlyphPen(color, 2.0));
      // When not live, a slash across the whole microphone marks it as muted.
      p.drawLine(QPointF(4, 3), QPointF(20, 20));
    }
  });
}

void RecordDot(QPainter& p, const QRectF& box, const QColor& color, bool filled) {
  InBox(p, box, [&] {
    p.setPen(GlyphPen(color, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The outer ring has radius 8.5; the inner dot grows from 3.5 to 5.5 when filled.
    p.drawEllipse(QPointF(12, 12), filled ? 5.5 : 3.5, filled ? 5.5 : 3.5);
  });
}

// Triangle is declared in the header, so Play can call it before its definition.
void Play(QPainter& p, const QRectF& box, const QColor& color) { Triangle(p, box, color, Arrow::Right); }

void StopSquare(QPainter& p, const QRectF& box, const QColor& color) {
  InBox(p, box, [&] {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
  });
}

void Folder(QPainter& p, const QRectF& box, const QColor& color, bool video) {
  InBox(p, box, [&] {
    QPainterPath folder(QPointF(2.5, 5));
    folder.lineTo(9.5, 5);
    folder.lineTo(11.5, 7.5);
    folder.lineTo(21.5, 7.5);
    folder.lineTo(21.5, 20);
    folder.lineTo(2.5, 20);
    folder.closeSubpath();
    QPainterPath mark;
    if (video) {
      mark.moveTo(10, 10.5);
      mark.lineTo(16, 13.75);
      mark.lineTo(10, 17);
      mark.closeSubpath();
    } else {
      mark.moveTo(5.5, 17.5);
      mark.lineTo(10, 11.5);
      mark.lineTo(13, 15);
      mark.lineTo(15, 13);
      mark.lineTo(18.5, 17.5);
      mark.closeSubpath();
      mark.addEllipse(QPointF(16.5, 10.8), 1.4, 1.4);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The mark is subtracted, so the play sign or picture shows through in whatever lies behind
    // the glyph.
    p.drawPath(folder.subtracted(mark));
  });
}

void Grid(QPainter& p, const QRectF& box, const QColor& color, int columns, bool sixLayout) {
  InBox(p, box, [&] {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Cells share a 20-unit span from 2 to 22: two columns give (20 − 1.6) / 2 = 9.2 per cell,
    // four give (20 − 3.6) / 4 = 4.1.
    const double gap = columns >= 4 ? 1.2 : 1.6, span = 20;
    const double cell = (span - gap * (columns - 1)) / columns;
    for (int r = 0; r < columns; ++r)
      for (int c = 0; c < columns; ++c) {
        // With three columns this skips four cells and draws five, which with the big pane below
        // makes six panes.
        if (sixLayout && r < 2 && c < 2) continue;  // the big pane takes that corner
        p.drawRect(QRectF(2 + c * (cell + gap), 2 + r * (cell + gap), cell, cell));
      }
    // The big pane covers the skipped 2 × 2 corner and the gap inside it: with three columns 2 ×
    // 5.6 + 1.6 = 12.8 units.
    if (sixLayout) p.drawRect(QRectF(2, 2, 2 * cell + gap, 2 * cell + gap));
  });
}

void Person(QPainter& p, const QRectF& box, const QColor& color) {
  InBox(p, box, [&] {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(12, 8), 4.5, 4.5);
    QPainterPath body(QPointF(3.5, 21.5));
    body.cubicTo(3.5, 15, 8, 13.5, 12, 13.5);
    body.cubicTo(16, 13.5, 20.5, 15, 20.5, 21.5);
    body.closeSubpath();
    p.drawPath(body);
  });
}

void Apps(QPainter& p, const QRectF& box, const QColor& color) {
  InBox(p, box, [&] {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) p.drawRoundedRect(QRectF(3 + c * 10, 3 + r * 10, 8, 8), 2, 2);
  });
}

void DirectionPad(QPainter& p, const QRectF& box, const QColor& color) {
  InBox(p, box, [&] {
    p.setPen(GlyphPen(color, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
  });
  // The arrows use the middle cell of each edge of a 3 × 3 split of the box; they are drawn
  // outside InBox, in the caller's coordinates.
  const double w = box.width() / 3, h = box.height() / 3;
  Triangle(p, QRectF(box.left() + w, box.top(), w, h), color, Arrow::Up);
  Triangle(p, QRectF(box.left() + w, box.top() + 2 * h, w, h), color, Arrow::Down);
  Triangle(p, QRectF(box.left(), box.top() + h, w, h), color, Arrow::Left);
  Triangle(p, QRectF(box.left() + 2 * w, box.top() + h, w, h), color, Arrow::Right);
}

namespace {
// Turns the design box so that a shape drawn pointing right points `d`.
void Turn(QPainter& p, Arrow d) {
  // Rotation is clockwise on screen because y grows downward, so Down is 90° and Up is 270°.
  const int degrees = d == Arrow::Right ? 0 : d == Arrow::Down ? 90 : d == Arrow::Left ? 180 : 270;
  // Rotating about the design centre keeps the turned shape inside the box.
  p.translate(12, 12);
  p.rotate(degrees);
  p.translate(-12, -12);
}
}  // namespace

void Chevron(QPainter& p, const QRectF& box, const QColor& color, Arrow direction, double width) {
  InBox(p, box, [&] {
    Turn(p, direction);
    p.setPen(GlyphPen(color, width));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(QPointF(9, 5));
    path.lineTo(16, 12);
    path.lineTo(9, 19);
    p.drawPath(path);
  });
}

void Triangle(QPainter& p, const QRectF& box, const QColor& color, Arrow direction) {
  InBox(p, box, [&] {
    Turn(p, direction);
    QPainterPath path(QPointF(7.5, 5));
    path.lineTo(19, 12);
    path.lineTo(7.5, 19);
    path.closeSubpath();
    p.setPen(GlyphPen(color, 1.5));
    p.setBrush(color);
    p.drawPath(path);
  });
}

void Refresh(QPainter& p, const QRectF& box, const QColor& color, double angleDegrees) {
  InBox(p, box, [&] {
    // angleDegrees turns the whole glyph about its centre, so a changing angle spins it.
    p.translate(12, 12);
    p.rotate(angleDegrees);
    p.translate(-12, -12);
    p.setPen(GlyphPen(color, 2.2));
    p.setBrush(Qt::NoBrush);
    for (int half = 0; half < 2; ++half) {
      // Two 130° arcs starting at 20° and 200° leave two 50° gaps facing each other.
      const double start = 20 + half * 180;
      p.drawArc(QRectF(5, 5, 14, 14), static_cast<int>(start * 16), 130 * 16);
      // Arrow head at the end of the arc.
      const double end = (start + 130) * M_PI / 180;
      // The tip lies on the arc's circle of radius 7; y is subtracted because arc angles run
      // counter-clockwise while screen y points down. along is the tangent in the arc's direction
      // of travel, out the radial direction, so the head points onward with a 6-unit base.
      const QPointF tip(12 + 7 * std::cos(end), 12 - 7 * std::sin(end));
      const QPointF along(-std::sin(end), -std::cos(end));
      const QPointF out(std::cos(end), -std::sin(end));
      QPainterPath head(tip + along * 3.2);
      head.lineTo(tip + out * 3.0);
      head.lineTo(tip - out * 3.0);
      head.closeSubpath();
      p.setBrush(color);
      p.setPen(Qt::NoPen);
      p.drawPath(head);
      // The stroking pen returns so that the next half's arc is drawn as a line, not filled.
      p.setPen(GlyphPen(color, 2.2));
      p.setBrush(Qt::NoBrush);
    }
  });
}

void WifiArcs(QPainter& p, const QRectF& box, const QColor& on, const QColor& off, int level) {
  InBox(p, box, [&] {
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 3; ++i) {
      // Arcs of radius 9.5, 14.5 and 19.5 about (12, 20) span 50° to 130°; the dot counts as the
      // first step, so level 1 lights the dot only and level 4 lights everything.
      const double r = 4.5 + i * 5.0;
      p.setPen(GlyphPen(level > i ? on : off, 2.4));
      p.drawArc(QRectF(12 - r, 20 - r, 2 * r, 2 * r), 50 * 16, 80 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(level > 0 ? on : off);
    p.drawEllipse(QPointF(12, 19), 2.2, 2.2);
  });
}

void Bars(QPainter& p, const QRectF& box, const QColor& on, const QColor& off, int level) {
  InBox(p, box, [&] {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
      // Bars of height 5, 10, 15 and 20 stand on y = 21.5; level 0 leaves all four unlit.
      const double h = 5 + i * 5;
      p.setBrush(i < level ? on : off);
      p.drawRoundedRect(QRectF(2.5 + i * 5.2, 21.5 - h, 3.8, h), 0.8, 0.8);
    }
  });
}

void Battery(QPainter& p, const QRectF& box, const QColor& frame, const QColor& fill, int level,
             bool plugged) {
  InBox(p, box, [&] {
    p.setPen(GlyphPen(frame, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 6.5, 18, 11), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    p.drawRoundedRect(QRectF(20.2, 9.5, 2.6, 5), 1, 1);
    p.setBrush(fill);
    // A plugged battery shows the bolt instead of the charge, whatever the level.
    if (plugged) {
      QPainterPath bolt(QPointF(12, 7.8));
      bolt.lineTo(6.5, 12.8);
      bolt.lineTo(10.5, 12.8);
      bolt.lineTo(9, 16.2);
      bolt.lineTo(14.5, 11.2);
      bolt.lineTo(10.5, 11.2);
      bolt.closeSubpath();
      p.drawPath(bolt);
    } else if (level > 0) {
      // The level is in fifths of the 13.8-unit inner width: level 3 fills 8.28 units, and level 0
      // or less draws no fill.
      p.drawRect(QRectF(3.6, 8.6, 13.8 * level / 5.0, 6.8));
    }
  });
}

void Letters(QPainter& p, const QRectF& box, const QColor& color, const QString& text) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  // No design box here: the font is 62% of the box's own height, truncated, so a 20-pixel box
  // gives a 12-pixel font.
  font.setPixelSize(static_cast<int>(box.height() * 0.62));
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
  p.setFont(font);
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, text);
  p.restore();
}

}  // namespace art

/*
 * Builds one and the same picture in two ways, as XML for the engine and as plain graphics items,
 * and can paint a scene of it into an image. Both builders use the same loops and position
 * formulas, so a change to one has to be made in the other or their times no longer compare.
 */
#ifndef KELVANE_BENCHPICTURE_H
#define KELVANE_BENCHPICTURE_H

// The picture the load benchmarks measure: groups of one Group and ten
// children, Text 8 px and Image 4x4 in turn, each with a script (or all
// children siblings of one group), as an object file and as plain items.

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>
#include <QTextStream>

namespace BenchPicture {

const int kChildrenPerGroup = 10;
// The count includes the groups but not the root: 25 objects with 10 children per group make
// groups of 11, 11 and 3. Zero gives an empty root.
inline QString objectFile(int objects, int perGroup)
{
    QString xml;
    QTextStream out(&xml);
    out << "<Root>\n";
    int made = 0;
    for (int group = 0; made < objects; ++group) {
        // Twenty groups to a row and thirty rows, then from the top again: group 45 lies at X 120,
        // Y 40, and group 600 back at 0, 0.
        out << "<Group Id=\"g" << group << "\" X=\"" << (group % 20) * 24 << "\" Y=\"" << (group / 20) % 30 * 20
            << "\" Size=\"24;20\"><Script>this.n = " << group << ";</Script>\n";
        ++made;
        for (int child = 0; child < perGroup && made < objects; ++child, ++made) {
            // Offsets repeat after ten children, so child 23 of a large group gets 3 and stays
            // near its group.
            const int place = child % kChildrenPerGroup;
            if (child % 2)
                out << "<Image Id=\"i" << child << "\" X=\"" << place << "\" Image=\"dot.png\">";
            else
                out << "<Text Id=\"t" << child << "\" Y=\"" << place << "\" Text=\"T" << place
                    << "\" Size=\"8px\" Color=\"202020\">";
            out << "<Script>this.n = " << child << ";</Script></" << (child % 2 ? "Image" : "Text") << ">\n";
        }
        out << "</Group>\n";
    }
    out << "</Root>\n";
    return xml;
}

// The scene owns the groups and each group owns its children, so deleting or clearing the scene
// frees them all.
inline void buildDirectly(QGraphicsScene &scene, int objects, int perGroup, const QPixmap &dot)
{
    int made = 0;
    for (int group = 0; made < objects; ++group) {
        auto *groupItem = new QGraphicsRectItem(0, 0, 24, 20);
        groupItem->setPen(Qt::NoPen);
        groupItem->setPos((group % 20) * 24, (group / 20) % 30 * 20);
        scene.addItem(groupItem);
        ++made;
        for (int child = 0; child < perGroup && made < objects; ++child, ++made) {
            const int place = child % kChildrenPerGroup;
            if (child % 2) {
                auto *image = new QGraphicsPixmapItem(dot, groupItem);
                image->setPos(place, 0);
            } else {
                auto *text = new QGraphicsSimpleTextItem(QStringLiteral("T%1").arg(place), groupItem);
                QFont font;
                font.setPixelSize(8);
                text->setFont(font);
                text->setBrush(QColor(0x20, 0x20, 0x20));
                text->setPos(0, place);
            }
        }
    }
}

// Source and target rectangles are equal, so nothing is scaled. No view is needed, and the canvas
// is discarded afterwards.
inline void paint(QGraphicsScene &scene)
{
    QImage canvas(480, 640, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    scene.render(&painter, QRectF(0, 0, 480, 640), QRectF(0, 0, 480, 640));
}
} // namespace BenchPicture

#endif
